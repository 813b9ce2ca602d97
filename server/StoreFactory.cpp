/*
 * Picks the database from the form of the string: a PostgreSQL scheme at the very start, or an
 * equals sign anywhere, selects PostgreSQL, and the rest are SQLite paths.
 */
#include "server/LeaderboardStore.h"

std::unique_ptr<LeaderboardStore> OpenSqliteStore(const std::string& path, std::string& why);
std::unique_ptr<LeaderboardStore> OpenPostgresStore(const std::string& conninfo, std::string& why);

std::unique_ptr<LeaderboardStore> OpenLeaderboardStore(const std::string& where, std::string& why) {
  const bool postgres = where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0 ||
                        where.find('=') != std::string::npos;
  return postgres ? OpenPostgresStore(where, why) : OpenSqliteStore(where, why);
}
