// Ranks on a big board: generates players with one game each (scores spread with many ties at
// the bottom, games over the last four weeks), then times the three reads a board view makes,
// through the store, on each board: the top ten, ten rows around a player, a player's own rank.
//   stackwell_ranks [--players N] [--reads N] [--database sqlite|CONNINFO] [--before N]
// --before N also times N of each read on the all-time board the way they were made before the
// bests were kept (the queries over every score, which the store still uses for a board start
// it does not keep: here 1 s after the epoch, the same players).
// SQLite: a fresh file in the temporary folder. PostgreSQL: the database given, emptied first.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "server/LeaderboardStore.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// `at` is in seconds since the epoch. Each player has one game, so the game's score is also that
// player's best on every board it counts for.
struct Game {
  int64_t player, score, at;
};

// One game a player: the score 10 * floor(20000 u^2) (a long tail of good players, thousands
// tied at 0), played at any second of the last 28 days.
std::vector<Game> Generate(int64_t players, int64_t now) {
  // The fixed seed gives the same scores for the same player count on each run with the same
  // library; only the played times move with `now`.
  std::mt19937_64 random(20270103);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Game> games;
  games.reserve(static_cast<std::size_t>(players));
  for (int64_t id = 1; id <= players; ++id) {
    const double u = unit(random);
    // With u = 0.5 the score is 10 * 5000 = 50000. The cast drops the fraction, so u below about
    // 0.00707 gives 0: some 7,000 of a million players. As u stays under 1, the top score is at
    // most 199990.
    games.push_back({id, 10 * static_cast<int64_t>(20000 * u * u), now - static_cast<int64_t>(unit(random) * 28 * 86400)});
  }
  return games;
}

// The board starts a game is kept on (as the store keeps them).
std::vector<int64_t> StartsOf(const Game& g) {
  // When the day and the week start at the same second, the list holds a duplicate, and the fills
  // would insert the same period and player twice. `unique` drops only neighbours that are equal,
  // hence the sort first.
  std::vector<int64_t> s = {0, BoardDayStart(g.at), BoardWeekStart(g.at)};
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
}

std::string HexId(int64_t id) {
  char text[65];
  std::snprintf(text, sizeof text, "%064llx", static_cast<unsigned long long>(id));
  return text;
}

// Writes past the store, straight into its tables, which must exist already. The first failed step
// clears `ok`, which skips the remaining inserts and the COMMIT, and closing the connection then
// rolls everything back.
bool FillSqlite(const std::string& path, const std::vector<Game>& games) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt *player = nullptr, *score = nullptr, *best = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO players (id, name, token_hash, created_at) VALUES (?, ?, ?, ?)", -1, &player, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO scores (player_id, score, frames, played_at, replay_hash) VALUES (?, ?, 1, ?, ?)", -1,
                     &score, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO bests (period, player_id, score) VALUES (?, ?, ?)", -1, &best, nullptr);
  // A statement that failed to prepare stays null, for instance when a table is absent, and then
  // the loop inserts nothing.
  bool ok = player && score && best;
  for (const Game& g : games) {
    if (!ok) break;
    const std::string name = "Player " + std::to_string(g.player), hash = HexId(g.player);
    sqlite3_bind_int64(player, 1, g.player);
    // SQLITE_TRANSIENT makes SQLite copy the text: the statement keeps its bindings after `name`
    // and `hash` are destroyed at the end of the iteration.
    sqlite3_bind_text(player, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(player, 3, hash.c_str(), -1, SQLITE_TRANSIENT);
    // The id doubles as the creation time, so players are created in id order, one second apart.
    sqlite3_bind_int64(player, 4, g.player);
    ok = sqlite3_step(player) == SQLITE_DONE;
    // A stepped statement must be reset before it can take new bindings for the next game.
    sqlite3_reset(player);
    sqlite3_bind_int64(score, 1, g.player);
    sqlite3_bind_int64(score, 2, g.score);
    sqlite3_bind_int64(score, 3, g.at);
    sqlite3_bind_text(score, 4, hash.c_str(), -1, SQLITE_TRANSIENT);
    ok = ok && sqlite3_step(score) == SQLITE_DONE;
    sqlite3_reset(score);
    for (int64_t start : StartsOf(g)) {
      sqlite3_bind_int64(best, 1, start);
      sqlite3_bind_int64(best, 2, g.player);
      sqlite3_bind_int64(best, 3, g.score);
      ok = ok && sqlite3_step(best) == SQLITE_DONE;
      sqlite3_reset(best);
    }
  }
  // Statements are finalized before the close, since sqlite3_close refuses a connection that still
  // has some. Finalizing a null one does nothing.
  sqlite3_finalize(player);
  sqlite3_finalize(score);
  sqlite3_finalize(best);
  // ANALYZE gathers the statistics the query planner uses, so the timed reads are planned for the
  // full tables.
  ok = ok && sqlite3_exec(db, "COMMIT; ANALYZE;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "stackwell_ranks: %s\n", sqlite3_errmsg(db));
  sqlite3_close(db);
  return ok;
}

// Three statuses count as success: a command done, rows returned, and COPY waiting for its data.
// In the last case clearing the result leaves the connection in copy mode, which `Copy` relies on.
bool Exec(PGconn* c, const std::string& sql) {
  PGresult* r = PQexec(c, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COPY_IN;
  if (!ok) std::fprintf(stderr, "stackwell_ranks: %s", PQresultErrorMessage(r));
  PQclear(r);
  return ok;
}

// `rows` is in COPY's text format: tabs between columns, a newline after each row. Nothing is
// escaped here, so values must hold no tab, newline or backslash.
bool Copy(PGconn* c, const std::string& into, const std::string& rows) {
  if (!Exec(c, "COPY " + into + " FROM STDIN")) return false;
  if (PQputCopyData(c, rows.data(), static_cast<int>(rows.size())) != 1 || PQputCopyEnd(c, nullptr) != 1) return false;
  // Whether the rows were accepted is known only now, and one bad row fails the whole COPY. The
  // results are then read until null, as the connection takes no new command before that.
  PGresult* r = PQgetResult(c);
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) std::fprintf(stderr, "stackwell_ranks: %s", PQresultErrorMessage(r));
  PQclear(r);
  while ((r = PQgetResult(c))) PQclear(r);
  return ok;
}

// Builds the same rows as `FillSqlite`, as one text per table held in memory until it is sent.
bool FillPostgres(const std::string& conninfo, const std::vector<Game>& games) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::fprintf(stderr, "stackwell_ranks: %s", PQerrorMessage(c));
    PQfinish(c);
    return false;
  }
  std::string players, scores, bests;
  for (const Game& g : games) {
    const std::string hash = HexId(g.player);
    players += std::to_string(g.player) + "\tPlayer " + std::to_string(g.player) + "\t" + hash + "\t" + std::to_string(g.player) + "\n";
    scores += std::to_string(g.player) + "\t" + std::to_string(g.score) + "\t1\t" + std::to_string(g.at) + "\t" + hash + "\n";
    for (int64_t start : StartsOf(g))
      bests += std::to_string(start) + "\t" + std::to_string(g.player) + "\t" + std::to_string(g.score) + "\n";
  }
  // Players go first, so the ids the other tables name exist. Explicit ids do not advance the id
  // sequence, so setval moves it to the highest one, or the next player created would collide.
  // VACUUM cannot run in a transaction block and gets its own call.
  const bool ok = Copy(c, "players (id, name, token_hash, created_at)", players) &&
                  Copy(c, "scores (player_id, score, frames, played_at, replay_hash)", scores) &&
                  Copy(c, "bests (period, player_id, score)", bests) &&
                  Exec(c, "SELECT setval(pg_get_serial_sequence('players', 'id'), (SELECT MAX(id) FROM players))") &&
                  Exec(c, "VACUUM ANALYZE");
  PQfinish(c);
  return ok;
}

// `At` sorts the samples in place and picks one without interpolating: of 2000, 0.5 takes index
// 1000 and 0.99 index 1980. The `min` keeps p = 1 inside the vector.
struct Timings {
  std::vector<double> ms;
  double At(double p) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
  }
};

}  // namespace

int main(int argc, char** argv) {
  int64_t players = 1000000;
  int reads = 2000, before = 0;
  std::string database = "sqlite";
  // Options are read in pairs; an unknown name is skipped with its value, and a last option
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--players") players = std::stoll(v);
    else if (a == "--reads") reads = std::stoi(v);
    else if (a == "--database") database = v;
    else if (a == "--before") before = std::stoi(v);
  }
  const bool sqlite = database == "sqlite";
  const std::string file =
      (std::filesystem::temp_directory_path() / ("stackwell-ranks-" + std::to_string(getpid()) + ".db")).string();
  const std::string where = sqlite ? file : database;
  if (!sqlite) {
    PGconn* c = PQconnectdb(database.c_str());
    const bool ok = PQstatus(c) == CONNECTION_OK &&
                    Exec(c, "DROP TABLE IF EXISTS rate_limits, best_counts, bests, scores, tickets, players, schema_migrations CASCADE");
    PQfinish(c);
    if (!ok) return 1;
  }
  // Taken once, for both the games' times and the board starts read later, so a run that passes
  // midnight still reads the boards it filled.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string why;
  {
    auto empty = OpenLeaderboardStore(where, why);  // the schema, by the server's migrations
    if (!empty) {
      std::fprintf(stderr, "stackwell_ranks: %s\n", why.c_str());
      return 1;
    }
  }
  // The time printed as "stored" includes generating the games.
  auto t = Clock::now();
  const std::vector<Game> games = Generate(players, now);
  if (!(sqlite ? FillSqlite(file, games) : FillPostgres(database, games))) return 1;
  const double filled = Since(t);
  auto store = OpenLeaderboardStore(where, why);
  // The cast gives null for a failed open as well as for another kind of store, so one check below
  // covers both. The fills bypass the store and write no rank counts, so these are built before
  // any rank is read.
  auto* sql = dynamic_cast<SqlLeaderboardStore*>(store.get());
  t = Clock::now();
  if (!sql || !sql->RebuildRankCounts(why)) {
    std::fprintf(stderr, "stackwell_ranks: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s: %lld players, one game each, stored in %.1f s, ranks counted in %.1f s\n", store->Kind(),
              static_cast<long long>(players), filled, Since(t));

  std::mt19937_64 random(7);
  bool ok = true;
  for (const auto& [board, since] : {std::pair<const char*, int64_t>{"all", 0}, {"week", BoardWeekStart(now)}, {"day", BoardDayStart(now)}}) {
    // Readers are drawn only from players with a game on this board, so a missing row is a
    // failure. Twelve hours into the day, the day board holds about 1/56 of the players.
    std::vector<int64_t> on;  // players on this board
    for (const Game& g : games)
      if (g.at >= since) on.push_back(g.player);
    Timings top, around, own;
    for (int i = 0; i < reads; ++i) {
      const int64_t who = on[random() % on.size()];
      auto s = Clock::now();
      // The call stands left of `&& ok` so that it still runs, and is timed, after an earlier
      // failure.
      ok = store->Range(since, 0, 10).has_value() && ok;
      top.ms.push_back(Since(s) * 1000);
      s = Clock::now();
      auto near = store->Around(since, who, 5);
      around.ms.push_back(Since(s) * 1000);
      s = Clock::now();
      auto row = store->RankOf(since, who);
      own.ms.push_back(Since(s) * 1000);
      // Even the first or last player has five neighbours on one side, which with their own row
      // makes 6.
      ok = ok && near && near->size() >= 6 && row;
    }
    std::printf("  %-4s board (%zu players), %d reads each: top 10 p50 %.3f ms p99 %.3f ms; around (radius 5) p50 %.3f ms "
                "p99 %.3f ms; own rank p50 %.3f ms p99 %.3f ms\n",
                board, on.size(), reads, top.At(0.5), top.At(0.99), around.At(0.5), around.At(0.99), own.At(0.5),
                own.At(0.99));
  }
  if (before > 0) {
    Timings top, around, own;
    for (int i = 0; i < before; ++i) {
      // Every game is later than second 1, so any player can be drawn.
      const int64_t who = games[random() % games.size()].player;
      auto s = Clock::now();
      ok = store->Range(1, 0, 10).has_value() && ok;
      top.ms.push_back(Since(s) * 1000);
      s = Clock::now();
      ok = store->Around(1, who, 5).has_value() && ok;
      around.ms.push_back(Since(s) * 1000);
      s = Clock::now();
      ok = store->RankOf(1, who).has_value() && ok;
      own.ms.push_back(Since(s) * 1000);
    }
    std::printf("  before (the queries over every score), all board, %d reads each: top 10 p50 %.1f ms; around p50 %.1f ms; "
                "own rank p50 %.1f ms\n",
                before, top.At(0.5), around.At(0.5), own.At(0.5));
  }
  // The store is released before its files are deleted. Removing a side file that does not exist
  // is no error.
  store.reset();
  if (sqlite)
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  return ok ? 0 : 1;
}
