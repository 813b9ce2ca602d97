#include "server/LeaderboardStore.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace {

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const int64_t* Int(const SqlValue& v) { return std::get_if<int64_t>(&v); }
const std::string* Text(const SqlValue& v) { return std::get_if<std::string>(&v); }

// A player's best score on a board, and every player's, from the scores since $1 (for a board
// start the kept bests do not cover).
// Challenge games have boards of their own.
constexpr const char* kBest =
    "SELECT player_id, MAX(score) AS best FROM scores WHERE played_at >= $1 AND challenge_day IS NULL GROUP BY player_id";

// Ranks in logarithmic time: each board's bests are kept (table bests, one row a player, keyed
// by the board's start: 0 for all time, the day's or the week's start), with a Fenwick tree of
// how many players have each best (table best_counts: node -> count, only nodes in use stored).
// A score s is at position s + 1 of a tree of 2^32; node j counts the positions after
// j - lowbit(j) up to j, so the players with a best of s or less are the sum of at most 32
// nodes, and a new best changes at most 33.
constexpr int64_t kTreeSize = int64_t{1} << 32;

int64_t TreePosition(int64_t score) { return std::clamp<int64_t>(score, 0, kTreeSize - 2) + 1; }

// The nodes a position's count is in (updates).
std::vector<int64_t> NodesHolding(int64_t position) {
  std::vector<int64_t> nodes;
  for (int64_t j = position; j <= kTreeSize; j += j & -j) nodes.push_back(j);
  return nodes;
}

// The nodes whose sum is the count of positions up to `position` (queries), padded with -1
// (no node) so every query has one shape.
constexpr int kPrefixNodes = 33;
std::vector<SqlValue> NodesUpTo(int64_t position) {
  std::vector<SqlValue> nodes;
  for (int64_t j = position; j > 0; j -= j & -j) nodes.emplace_back(j);
  while (nodes.size() < kPrefixNodes) nodes.emplace_back(int64_t{-1});
  return nodes;
}

// The boards a score played at `t` is on. A Monday's day and its week share a start: the one row
// is the week's best, which on that Monday is the day's too.
std::vector<int64_t> BoardStarts(int64_t t) {
  std::vector<int64_t> starts = {0, BoardDayStart(t), BoardWeekStart(t)};
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

// Whether `since` is a board whose bests are kept and whole now (a past day's row would miss the
// days after it that a read "since then" wants).
bool Kept(int64_t since) {
  const int64_t now = UnixNow();
  return since == 0 || since == BoardDayStart(now) || since == BoardWeekStart(now);
}

// Every count again from the bests: for each level k, the node of that level holding position i
// is ceil(i / 2^k) * 2^k when ceil(i / 2^k) is odd. The same SQL on both databases.
constexpr const char* kRebuildCounts =
    "DELETE FROM best_counts;"
    "INSERT INTO best_counts (period, node, n)"
    " WITH RECURSIVE levels(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM levels WHERE k < 32),"
    " placed(period, i) AS (SELECT period, CASE WHEN score < 0 THEN 1 WHEN score > 4294967294 THEN 4294967295"
    " ELSE score + 1 END FROM bests)"
    " SELECT period, ((i + (CAST(1 AS BIGINT) << k) - 1) >> k) << k, COUNT(*) FROM placed, levels"
    " WHERE (((i + (CAST(1 AS BIGINT) << k) - 1) >> k) & 1) = 1 GROUP BY 1, 2;";

// Each board start a score is on, from the scores kept (for the migration that starts keeping).
constexpr const char* kFillBests =
    "INSERT INTO bests (period, player_id, score)"
    " SELECT period, player_id, MAX(score) FROM ("
    " SELECT 0 AS period, player_id, score FROM scores"
    " UNION ALL SELECT played_at - played_at % 86400, player_id, score FROM scores"
    " UNION ALL SELECT (played_at / 86400 - (played_at / 86400 + 3) % 7) * 86400, player_id, score FROM scores"
    ") s GROUP BY period, player_id;";

const std::string& RanksMigration() {
  static const std::string sql = std::string(
      "CREATE TABLE bests (period BIGINT NOT NULL, player_id BIGINT NOT NULL REFERENCES players(id),"
      " score BIGINT NOT NULL, PRIMARY KEY (period, player_id));"
      "CREATE INDEX bests_ranked ON bests (period, score DESC, player_id);"
      "CREATE TABLE best_counts (period BIGINT NOT NULL, node BIGINT NOT NULL, n BIGINT NOT NULL,"
      " PRIMARY KEY (period, node));") + kFillBests + kRebuildCounts;
  return sql;
}

// Games the server hands out, and names told apart by a key; the same on both databases.
constexpr const char* kTicketsAndNameKeys =
    "CREATE TABLE tickets (id TEXT PRIMARY KEY, player_id BIGINT NOT NULL REFERENCES players(id),"
    " seed BIGINT NOT NULL, issued_at BIGINT NOT NULL, expires_at BIGINT NOT NULL, used_at BIGINT);"
    "CREATE INDEX tickets_by_player ON tickets (player_id, used_at, expires_at);"
    "ALTER TABLE players ADD COLUMN name_key TEXT;"
    "CREATE UNIQUE INDEX players_by_name_key ON players (name_key);"
    "ALTER TABLE scores ADD COLUMN ticket_id TEXT REFERENCES tickets(id);"
    "CREATE UNIQUE INDEX scores_by_ticket ON scores (ticket_id);";

// Kept games: each ranked game's replay (and a challenge game's score steps), the game behind
// each board's best, challenge games (and their tickets) apart from the boards, and settings the
// server generates.
constexpr const char* kKeptGames =
    "ALTER TABLE scores ADD COLUMN challenge_day BIGINT;"
    "CREATE INDEX scores_by_challenge ON scores (challenge_day, player_id, score);"
    "ALTER TABLE bests ADD COLUMN game_id BIGINT;"
    "CREATE TABLE game_replays (game_id BIGINT PRIMARY KEY REFERENCES scores(id), replay TEXT NOT NULL, ghost TEXT);"
    "CREATE TABLE server_settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "ALTER TABLE tickets ADD COLUMN challenge_day BIGINT;";

}  // namespace

int64_t BoardDayStart(int64_t t) { return t - ((t % 86400) + 86400) % 86400; }

int64_t BoardWeekStart(int64_t t) {
  const int64_t day = BoardDayStart(t) / 86400;  // 1970-01-01 was a Thursday
  const int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
  return (day - sinceMonday) * 86400;
}

const std::vector<SqlLeaderboardStore::Migration>& SqlLeaderboardStore::Migrations() {
  // Append only: a migration that has run anywhere is never changed.
  static const std::vector<Migration> migrations = {
      {1,
       "CREATE TABLE players (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
       " token_hash TEXT NOT NULL UNIQUE, created_at BIGINT NOT NULL);"
       "CREATE TABLE scores (id INTEGER PRIMARY KEY AUTOINCREMENT, player_id BIGINT NOT NULL REFERENCES players(id),"
       " score BIGINT NOT NULL, frames BIGINT NOT NULL, played_at BIGINT NOT NULL, replay_hash TEXT NOT NULL UNIQUE);"
       "CREATE INDEX scores_by_time ON scores (played_at, player_id, score);"
       "CREATE INDEX scores_by_player ON scores (player_id, played_at, score);",
       "CREATE TABLE players (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name TEXT NOT NULL,"
       " token_hash TEXT NOT NULL UNIQUE, created_at BIGINT NOT NULL);"
       "CREATE TABLE scores (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
       " player_id BIGINT NOT NULL REFERENCES players(id),"
       " score BIGINT NOT NULL, frames BIGINT NOT NULL, played_at BIGINT NOT NULL, replay_hash TEXT NOT NULL UNIQUE);"
       "CREATE INDEX scores_by_time ON scores (played_at, player_id, score);"
       "CREATE INDEX scores_by_player ON scores (player_id, played_at, score);"},
      {2, RanksMigration().c_str(), RanksMigration().c_str()},
      // The rate limits all processes share (PostgreSQL: not written to the WAL; losing them in a
      // crash only refills the buckets). SQLite keeps its limits in the one process.
      {3, "SELECT 1",
       "CREATE UNLOGGED TABLE rate_limits (name TEXT PRIMARY KEY, tokens DOUBLE PRECISION NOT NULL,"
       " at DOUBLE PRECISION NOT NULL, full_at DOUBLE PRECISION NOT NULL, allowed BOOLEAN NOT NULL);"
       "CREATE INDEX rate_limits_full ON rate_limits (full_at);"},
      // Games the server hands out, and names told apart by a key.
      {4, kTicketsAndNameKeys, kTicketsAndNameKeys},
      {5, kKeptGames, kKeptGames},
  };
  return migrations;
}

namespace {
thread_local bool lastFailed = false;
thread_local std::string lastFailure;
}  // namespace

bool LeaderboardStore::LastCallFailed() { return lastFailed; }
const std::string& LeaderboardStore::LastFailure() { return lastFailure; }

void LeaderboardStore::NoteCall(bool failed, std::string why) {
  lastFailed = failed;
  // One log line: libpq ends its messages with a newline, and may hold several lines.
  for (char& c : why)
    if (c == '\n' || c == '\r') c = ' ';
  while (!why.empty() && why.back() == ' ') why.pop_back();
  lastFailure = failed ? std::move(why) : std::string();
}

int SqlLeaderboardStore::SchemaVersion() {
  std::vector<SqlRow> rows;
  if (Query("SELECT MAX(version) FROM schema_migrations", {}, &rows) != Outcome::Ok || rows.empty()) return -1;
  const int64_t* v = Int(rows[0][0]);
  return v ? static_cast<int>(*v) : 0;
}

bool SqlLeaderboardStore::Open(std::string& why) {
  if (!Connect(why)) return false;
  // Before anything else: servers starting together on an empty database take turns, and the
  // later ones find the work done (even the bookkeeping table's creation races otherwise).
  if (!LockMigrations(why)) return false;
  struct Unlock {
    SqlLeaderboardStore& store;
    ~Unlock() { store.UnlockMigrations(); }
  } unlock{*this};
  // Before any migration (whose own refusal would say less) and after them (the new tables'
  // rights).
  if (!CheckWritable(why)) return false;
  if (!Script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)",
              why))
    return false;
  const int newest = Migrations().back().version;
  for (const Migration& m : Migrations()) {
    int current = SchemaVersion();
    if (current < 0) {
      why = "cannot read the schema version";
      return false;
    }
    if (current > newest) {
      why = "the store's schema is version " + std::to_string(current) + ", newer than this server's " +
            std::to_string(newest);
      return false;
    }
    if (current >= m.version) continue;
    std::string sql = "BEGIN;";
    sql += IsPostgres() ? m.postgresql : m.sqlite;
    sql += ";INSERT INTO schema_migrations (version, applied_at) VALUES (" + std::to_string(m.version) + ", " +
           std::to_string(UnixNow()) + ");COMMIT;";
    std::string failed;
    if (!Script(sql, failed)) {
      if (SchemaVersion() >= m.version) continue;  // another server ran it meanwhile (SQLite)
      why = "migration " + std::to_string(m.version) + " failed: " + failed;
      return false;
    }
  }
  return CheckWritable(why);
}

std::optional<int64_t> SqlLeaderboardStore::CreatePlayer(const std::string& name, const std::string& tokenHash,
                                                         int64_t now) {
  std::vector<SqlRow> rows;
  if (Query("INSERT INTO players (name, token_hash, created_at) VALUES ($1, $2, $3) RETURNING id",
            {name, tokenHash, now}, &rows) != Outcome::Ok ||
      rows.empty() || !Int(rows[0][0]))
    return std::nullopt;
  return *Int(rows[0][0]);
}

std::optional<PlayerRow> SqlLeaderboardStore::PlayerByTokenHash(const std::string& tokenHash) {
  std::vector<SqlRow> rows;
  if (Query("SELECT id, name FROM players WHERE token_hash = $1", {tokenHash}, &rows) != Outcome::Ok || rows.empty() ||
      !Int(rows[0][0]) || !Text(rows[0][1]))
    return std::nullopt;
  return PlayerRow{*Int(rows[0][0]), *Text(rows[0][1])};
}

bool SqlLeaderboardStore::Rename(int64_t playerId, const std::string& name) {
  return Query("UPDATE players SET name = $1 WHERE id = $2", {name, playerId}, nullptr) == Outcome::Ok;
}

LeaderboardStore::Added SqlLeaderboardStore::AddScore(const NewScore& s) {
  int64_t gameId = 0;
  return AddGame(s, {}, gameId);
}

LeaderboardStore::Added SqlLeaderboardStore::AddGame(const NewScore& s, const KeptGame& kept, int64_t& gameId) {
  Added added = Added::Failed;
  const SqlValue ticket = s.ticketId.empty() ? SqlValue{} : SqlValue{s.ticketId};
  const Outcome outcome = Transaction([&]() -> Outcome {
    // One player's submissions take turns (their bests are read, then written).
    if (IsPostgres() && Query("SELECT id FROM players WHERE id = $1 FOR UPDATE", {s.playerId}, nullptr) != Outcome::Ok)
      return Outcome::Failed;
    // The ticket is spent with the score it ranks: a score that could not be stored leaves its
    // ticket for the game to be sent again.
    if (!s.ticketId.empty()) {
      std::vector<SqlRow> spent;
      if (Query("UPDATE tickets SET used_at = $3 WHERE id = $1 AND player_id = $2 AND used_at IS NULL RETURNING id",
                {s.ticketId, s.playerId, s.playedAt}, &spent) != Outcome::Ok)
        return Outcome::Failed;
      if (spent.empty()) return Outcome::Unique;
    }
    const SqlValue day = kept.challengeDay ? SqlValue{*kept.challengeDay} : SqlValue{};
    std::vector<SqlRow> ids;
    const Outcome inserted = Query(
        "INSERT INTO scores (player_id, score, frames, played_at, replay_hash, ticket_id, challenge_day)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
        {s.playerId, s.score, s.frames, s.playedAt, s.replayHash, ticket, day}, &ids);
    if (inserted != Outcome::Ok) return inserted;
    if (ids.empty() || !Int(ids[0][0])) return Outcome::Failed;
    gameId = *Int(ids[0][0]);
    if (!kept.replay.empty() &&
        Query("INSERT INTO game_replays (game_id, replay, ghost) VALUES ($1, $2, $3)",
              {gameId, kept.replay, kept.ghost.empty() ? SqlValue{} : SqlValue{kept.ghost}}, nullptr) != Outcome::Ok)
      return Outcome::Failed;
    if (kept.challengeDay) return Outcome::Ok;  // on its day's challenge board only
    std::map<std::pair<int64_t, int64_t>, int64_t> deltas;  // (board start, node) -> change
    for (const int64_t start : BoardStarts(s.playedAt)) {
      std::vector<SqlRow> rows;
      if (Query("SELECT score FROM bests WHERE period = $1 AND player_id = $2", {start, s.playerId}, &rows) != Outcome::Ok)
        return Outcome::Failed;
      const int64_t* old = rows.empty() ? nullptr : Int(rows[0][0]);
      if (old && *old >= s.score) continue;
      if (Query("INSERT INTO bests (period, player_id, score, game_id) VALUES ($1, $2, $3, $4)"
                " ON CONFLICT (period, player_id) DO UPDATE SET score = excluded.score, game_id = excluded.game_id",
                {start, s.playerId, s.score, kept.replay.empty() ? SqlValue{} : SqlValue{gameId}}, nullptr) != Outcome::Ok)
        return Outcome::Failed;
      if (old)
        for (int64_t node : NodesHolding(TreePosition(*old))) --deltas[{start, node}];
      for (int64_t node : NodesHolding(TreePosition(s.score))) ++deltas[{start, node}];
    }
    // In one order everywhere, so transactions touching the same nodes never wait on each other
    // in a cycle.
    if (IsPostgres()) {
      std::string periods = "{", nodes = "{", changes = "{";
      for (const auto& [key, delta] : deltas) {
        if (delta == 0) continue;
        const char* sep = periods.size() > 1 ? "," : "";
        periods += sep + std::to_string(key.first);
        nodes += sep + std::to_string(key.second);
        changes += sep + std::to_string(delta);
      }
      if (periods.size() > 1 &&
          Query("INSERT INTO best_counts (period, node, n)"
                " SELECT * FROM unnest($1::bigint[], $2::bigint[], $3::bigint[])"
                " ON CONFLICT (period, node) DO UPDATE SET n = best_counts.n + excluded.n",
                {periods + "}", nodes + "}", changes + "}"}, nullptr) != Outcome::Ok)
        return Outcome::Failed;
    } else {
      for (const auto& [key, delta] : deltas)
        if (delta != 0 && Query("INSERT INTO best_counts (period, node, n) VALUES ($1, $2, $3)"
                                " ON CONFLICT (period, node) DO UPDATE SET n = best_counts.n + excluded.n",
                                {key.first, key.second, delta}, nullptr) != Outcome::Ok)
          return Outcome::Failed;
    }
    return Outcome::Ok;
  });
  switch (outcome) {
    case Outcome::Ok: added = Added::Ok; break;
    case Outcome::Unique: added = Added::Duplicate; break;
    default: break;
  }
  return added;
}

std::optional<bool> SqlLeaderboardStore::TakeToken(const std::string& key, double perSecond, double burst,
                                                   double amount) {
  if (!IsPostgres()) return std::nullopt;
  // Refilled by the time since the bucket's last use, by the database's clock, and the tokens
  // taken when there are as many: read and written in one statement, so processes never both
  // take the last.
  static const std::string sql = [] {
    const std::string now = "date_part('epoch', clock_timestamp())";
    const std::string refilled = "LEAST($3::float8, r.tokens + (" + now + " - r.at) * $2::float8)";
    const std::string left = "CASE WHEN " + refilled + " >= $4::float8 THEN " + refilled + " - $4::float8 ELSE " +
                             refilled + " END";
    const std::string fresh = "CASE WHEN $3::float8 >= $4::float8 THEN $3::float8 - $4::float8 ELSE $3::float8 END";
    return "INSERT INTO rate_limits AS r (name, tokens, at, full_at, allowed) VALUES ($1, " + fresh + ", " + now + ", " +
           now + " + ($3::float8 - " + fresh + ") / $2::float8, $3::float8 >= $4::float8) ON CONFLICT (name) DO UPDATE SET"
           " tokens = " + left + ", allowed = " + refilled + " >= $4::float8, at = " + now + ","
           " full_at = " + now + " + ($3::float8 - " + left + ") / $2::float8 RETURNING CASE WHEN allowed THEN 1 ELSE 0 END";
  }();
  std::vector<SqlRow> rows;
  if (Query(sql, {key, fmt::format("{}", perSecond), fmt::format("{}", burst), fmt::format("{}", amount)}, &rows) !=
          Outcome::Ok ||
      rows.empty() || !Int(rows[0][0]))
    return std::nullopt;
  // Now and then, the buckets that are full again are forgotten (a full bucket and none are alike).
  if (++takes_ % 1024 == 0)
    Query("DELETE FROM rate_limits WHERE full_at < date_part('epoch', clock_timestamp())", {}, nullptr);
  return *Int(rows[0][0]) == 1;
}

bool SqlLeaderboardStore::GiveTokens(const std::string& key, double perSecond, double burst, double amount) {
  if (!IsPostgres()) return false;
  // A bucket forgotten meanwhile was full: nothing to give back to.
  return Query("UPDATE rate_limits SET tokens = LEAST($3::float8, tokens + $4::float8),"
               " full_at = at + ($3::float8 - LEAST($3::float8, tokens + $4::float8)) / $2::float8 WHERE name = $1",
               {key, fmt::format("{}", perSecond), fmt::format("{}", burst), fmt::format("{}", amount)},
               nullptr) == Outcome::Ok;
}

bool SqlLeaderboardStore::RebuildRankCounts(std::string& why) { return Script(std::string("BEGIN;") + kRebuildCounts + "COMMIT;", why); }

namespace {

std::optional<std::vector<BoardRow>> RowsOf(const std::vector<SqlRow>& rows, int64_t firstRank) {
  std::vector<BoardRow> board;
  board.reserve(rows.size());
  for (const SqlRow& r : rows) {
    if (r.size() < 3 || !Int(r[0]) || !Text(r[1]) || !Int(r[2])) return std::nullopt;
    const int64_t game = r.size() > 3 && Int(r[3]) ? *Int(r[3]) : 0;
    board.push_back({firstRank + static_cast<int64_t>(board.size()), *Int(r[0]), *Text(r[1]), *Int(r[2]), game});
  }
  return board;
}

}  // namespace

std::optional<std::vector<BoardRow>> SqlLeaderboardStore::Range(int64_t since, int64_t offset, int limit) {
  std::vector<SqlRow> rows;
  // From the top, along the kept bests' index; a deep page still walks to it (Around does not).
  const std::string sql =
      Kept(since) ? "SELECT b.player_id, p.name, b.score, b.game_id FROM bests b JOIN players p ON p.id = b.player_id"
                    " WHERE b.period = $1 ORDER BY b.score DESC, b.player_id ASC LIMIT $2 OFFSET $3"
                  : std::string("SELECT b.player_id, p.name, b.best FROM (") + kBest +
                        ") b JOIN players p ON p.id = b.player_id ORDER BY b.best DESC, b.player_id ASC"
                        " LIMIT $2 OFFSET $3";
  if (Query(sql, {since, int64_t{limit}, offset}, &rows) != Outcome::Ok) return std::nullopt;
  return RowsOf(rows, offset + 1);
}

std::optional<BoardRow> SqlLeaderboardStore::RankOf(int64_t since, int64_t playerId) {
  std::vector<SqlRow> rows;
  if (!Kept(since)) {
    const std::string sql =
        std::string("SELECT (SELECT COUNT(*) FROM (") + kBest +
        ") o WHERE o.best > m.best OR (o.best = m.best AND o.player_id < m.player_id)) + 1, p.name, m.best"
        " FROM (SELECT player_id, MAX(score) AS best FROM scores WHERE played_at >= $1 AND player_id = $2"
        " AND challenge_day IS NULL"
        " GROUP BY player_id) m JOIN players p ON p.id = m.player_id";
    if (Query(sql, {since, playerId}, &rows) != Outcome::Ok || rows.empty()) return std::nullopt;
    const SqlRow& r = rows[0];
    if (r.size() < 3 || !Int(r[0]) || !Text(r[1]) || !Int(r[2])) return std::nullopt;
    return BoardRow{*Int(r[0]), playerId, *Text(r[1]), *Int(r[2])};
  }
  if (Query("SELECT b.score, p.name, b.game_id FROM bests b JOIN players p ON p.id = b.player_id"
            " WHERE b.period = $1 AND b.player_id = $2",
            {since, playerId}, &rows) != Outcome::Ok || rows.empty() || !Int(rows[0][0]) || !Text(rows[0][1]))
    return std::nullopt;
  const int64_t score = *Int(rows[0][0]);
  const std::string name = *Text(rows[0][1]);
  const int64_t game = rows[0].size() > 2 && Int(rows[0][2]) ? *Int(rows[0][2]) : 0;
  auto rank = RankOfScore(since, score, playerId);
  if (!rank) return std::nullopt;
  return BoardRow{*rank, playerId, name, score, game};
}

// Those ahead: every best above (the tree: all of them less those at or below), and the players
// of the same best with older accounts (an index range: as long as that tie).
std::optional<int64_t> SqlLeaderboardStore::RankOfScore(int64_t since, int64_t score, int64_t playerId) {
  static const std::string sql = [] {
    std::string in;
    for (int i = 0; i < kPrefixNodes; ++i) in += (i ? ", $" : "$") + std::to_string(i + 5);
    return "SELECT CAST((SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE period = $1 AND node = $2) AS BIGINT),"
           " CAST((SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE period = $1 AND node IN (" + in + ")) AS BIGINT),"
           " (SELECT COUNT(*) FROM bests WHERE period = $1 AND score = $3 AND player_id < $4)";
  }();
  std::vector<SqlValue> params = {since, kTreeSize, score, playerId};
  for (SqlValue& node : NodesUpTo(TreePosition(score))) params.push_back(std::move(node));
  std::vector<SqlRow> rows;
  if (Query(sql, params, &rows) != Outcome::Ok || rows.empty() || rows[0].size() < 3 || !Int(rows[0][0]) ||
      !Int(rows[0][1]) || !Int(rows[0][2]))
    return std::nullopt;
  return *Int(rows[0][0]) - *Int(rows[0][1]) + *Int(rows[0][2]) + 1;
}

std::optional<std::vector<BoardRow>> SqlLeaderboardStore::Around(int64_t since, int64_t playerId, int radius) {
  auto me = RankOf(since, playerId);
  if (!me) return LastCallFailed() ? std::nullopt : std::optional<std::vector<BoardRow>>(std::vector<BoardRow>{});
  if (!Kept(since)) return Range(since, std::max<int64_t>(0, me->rank - 1 - radius), 2 * radius + 1);
  // Up and down the index from the player's own row, in one statement: the same best with
  // older accounts, better bests, the same best with newer accounts, worse bests.
  static const std::string walk = [] {
    const std::string rows = "SELECT b.player_id, p.name, b.score, b.game_id FROM bests b JOIN players p ON p.id = b.player_id WHERE b.period = $1 AND ";
    return "SELECT 0, u.* FROM (" + rows + "b.score = $2 AND b.player_id < $3 ORDER BY b.player_id DESC LIMIT $4) u" +
           " UNION ALL SELECT 1, v.* FROM (" + rows + "b.score > $2 ORDER BY b.score ASC, b.player_id DESC LIMIT $4) v" +
           " UNION ALL SELECT 2, w.* FROM (" + rows + "b.score = $2 AND b.player_id > $3 ORDER BY b.player_id ASC LIMIT $4) w" +
           " UNION ALL SELECT 3, x.* FROM (" + rows + "b.score < $2 ORDER BY b.score DESC, b.player_id ASC LIMIT $4) x";
  }();
  std::vector<SqlRow> found;
  if (Query(walk, {since, me->score, playerId, int64_t{radius}}, &found) != Outcome::Ok) return std::nullopt;
  std::vector<SqlRow> parts[4];
  for (SqlRow& r : found) {
    if (r.size() < 5 || !Int(r[0]) || *Int(r[0]) < 0 || *Int(r[0]) > 3) return std::nullopt;
    const auto part = static_cast<std::size_t>(*Int(r[0]));
    r.erase(r.begin());
    parts[part].push_back(std::move(r));
  }
  // Each part nearest first (a union keeps no order of its own).
  auto key = [](const SqlRow& r) { return std::make_pair(Int(r[2]) ? -*Int(r[2]) : 0, Int(r[0]) ? *Int(r[0]) : 0); };
  auto nearestAbove = [&key](const SqlRow& a, const SqlRow& b) { return key(a) > key(b); };
  auto nearestBelow = [&key](const SqlRow& a, const SqlRow& b) { return key(a) < key(b); };
  std::sort(parts[0].begin(), parts[0].end(), nearestAbove);
  std::sort(parts[1].begin(), parts[1].end(), nearestAbove);
  std::sort(parts[2].begin(), parts[2].end(), nearestBelow);
  std::sort(parts[3].begin(), parts[3].end(), nearestBelow);
  std::vector<SqlRow>&tiedAbove = parts[0], &above = parts[1], &tiedBelow = parts[2], &below = parts[3];
  std::vector<SqlRow> up = tiedAbove;
  up.insert(up.end(), above.begin(), above.end());
  if (static_cast<int>(up.size()) > radius) up.resize(static_cast<std::size_t>(radius));
  std::reverse(up.begin(), up.end());
  std::vector<SqlRow> down = tiedBelow;
  down.insert(down.end(), below.begin(), below.end());
  if (static_cast<int>(down.size()) > radius) down.resize(static_cast<std::size_t>(radius));
  std::vector<SqlRow> all = up;
  all.push_back({me->playerId, me->name, me->score, me->gameId ? SqlValue{me->gameId} : SqlValue{}});
  all.insert(all.end(), down.begin(), down.end());
  return RowsOf(all, me->rank - static_cast<int64_t>(up.size()));
}
