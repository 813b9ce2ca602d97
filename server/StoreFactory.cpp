/*
 * Chooses the database from one string and hands the call on to that database's own open function,
 * passing its result straight back.
 */
#include "server/LeaderboardStore.h"

std::unique_ptr<LeaderboardStore> OpenSqliteStore(const std::string& path, std::string& why, const StoreTimeouts& timeouts);
std::unique_ptr<LeaderboardStore> OpenPostgresStore(const std::string& conninfo, std::string& why,
                                                    const StoreTimeouts& timeouts);

// "host=db dbname=games" counts as Postgres by its '=', "data/board.db" as a file; a SQLite path
// therefore cannot contain '='.
bool IsPostgresConninfo(const std::string& where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0 || where.find('=') != std::string::npos;
}

std::unique_ptr<LeaderboardStore> OpenLeaderboardStore(const std::string& where, std::string& why,
                                                       const StoreTimeouts& timeouts) {
  return IsPostgresConninfo(where) ? OpenPostgresStore(where, why, timeouts) : OpenSqliteStore(where, why, timeouts);
}
