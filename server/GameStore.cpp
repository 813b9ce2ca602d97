// The store's kept games, the daily challenge's boards and the server's generated settings, on
// the SQL both databases run.
#include "server/LeaderboardStore.h"

namespace {

// Both helpers give null when the column holds another type, so callers test before they
// dereference.
const int64_t* Int(const SqlValue& v) { return std::get_if<int64_t>(&v); }
const std::string* Text(const SqlValue& v) { return std::get_if<std::string>(&v); }

// Each player's best game of a day's challenge: the higher score, on a tie the earlier game.
constexpr const char* kChallengeBests =
    "SELECT s.player_id, s.score, s.id FROM scores s WHERE s.challenge_day = $1 AND s.id ="
    " (SELECT o.id FROM scores o WHERE o.challenge_day = $1 AND o.player_id = s.player_id"
    " ORDER BY o.score DESC, o.id ASC LIMIT 1)";

}  // namespace

// Empty for a failed query as well as for a game that is not there. The inner join also leaves out
// a score that has no row in game_replays.
std::optional<StoredGame> SqlLeaderboardStore::GameById(int64_t id) {
  std::vector<SqlRow> rows;
  if (Query("SELECT s.player_id, p.name, s.score, s.frames, s.played_at, s.challenge_day, r.replay"
            " FROM scores s JOIN players p ON p.id = s.player_id JOIN game_replays r ON r.game_id = s.id WHERE s.id = $1",
            {id}, &rows) != Outcome::Ok ||
      rows.empty())
    return std::nullopt;
  const SqlRow& r = rows[0];
  // Column 5, the challenge day, is left out of this check on purpose: it may be null, and
  // challengeDay then stays empty.
  if (r.size() < 7 || !Int(r[0]) || !Text(r[1]) || !Int(r[2]) || !Int(r[3]) || !Int(r[4]) || !Text(r[6]))
    return std::nullopt;
  StoredGame game{id, *Int(r[0]), *Text(r[1]), *Int(r[2]), *Int(r[3]), *Int(r[4]), std::nullopt, *Text(r[6])};
  if (Int(r[5])) game.challengeDay = *Int(r[5]);
  return game;
}

// A day without games gives an empty board; only a failed query or a malformed row gives no board.
std::optional<std::vector<BoardRow>> SqlLeaderboardStore::ChallengeRange(int64_t day, int limit) {
  std::vector<SqlRow> rows;
  if (Query(std::string("SELECT b.player_id, p.name, b.score, b.id FROM (") + kChallengeBests +
                ") b JOIN players p ON p.id = b.player_id ORDER BY b.score DESC, b.id ASC LIMIT $2",
            {day, int64_t{limit}}, &rows) != Outcome::Ok)
    return std::nullopt;
  std::vector<BoardRow> board;
  for (const SqlRow& r : rows) {
    if (r.size() < 4 || !Int(r[0]) || !Text(r[1]) || !Int(r[2]) || !Int(r[3])) return std::nullopt;
    // The rank is the position in the sorted list, so equal scores still get different ranks, the
    // lower id first.
    board.push_back({static_cast<int64_t>(board.size()) + 1, *Int(r[0]), *Text(r[1]), *Int(r[2]), *Int(r[3])});
  }
  return board;
}

// Counts the players' bests that beat this one and adds 1. With 900 (id 4), 700 (id 5) and 700 (id
// 9), the last has two ahead of it and ranks 3, as in ChallengeRange. Both orderings must stay the
// same. The subquery is pasted in twice, but both copies read the day from $1.
std::optional<BoardRow> SqlLeaderboardStore::ChallengeRankOf(int64_t day, int64_t playerId) {
  std::vector<SqlRow> rows;
  if (Query(std::string("SELECT m.score, m.id, p.name, (SELECT COUNT(*) FROM (") + kChallengeBests +
                ") o WHERE o.score > m.score OR (o.score = m.score AND o.id < m.id)) + 1 FROM (" + kChallengeBests +
                ") m JOIN players p ON p.id = m.player_id WHERE m.player_id = $2",
            {day, playerId}, &rows) != Outcome::Ok ||
      rows.empty())
    return std::nullopt;
  const SqlRow& r = rows[0];
  if (r.size() < 4 || !Int(r[0]) || !Int(r[1]) || !Text(r[2]) || !Int(r[3])) return std::nullopt;
  return BoardRow{*Int(r[3]), playerId, *Text(r[2]), *Int(r[0]), *Int(r[1])};
}

// No row, and a ghost column that holds no text, both come back as empty.
std::optional<std::string> SqlLeaderboardStore::GhostOf(int64_t gameId) {
  std::vector<SqlRow> rows;
  if (Query("SELECT ghost FROM game_replays WHERE game_id = $1", {gameId}, &rows) != Outcome::Ok || rows.empty() ||
      !Text(rows[0][0]))
    return std::nullopt;
  return *Text(rows[0][0]);
}

// Returns the value in force, which need not be `candidate`. The insert does nothing when the name
// exists, and the value is then read back, so several servers starting on one database all end up
// with the one stored first.
std::optional<std::string> SqlLeaderboardStore::SettingOr(const std::string& name, const std::string& candidate) {
  if (Query("INSERT INTO server_settings (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING", {name, candidate},
            nullptr) != Outcome::Ok)
    return std::nullopt;
  std::vector<SqlRow> rows;
  if (Query("SELECT value FROM server_settings WHERE name = $1", {name}, &rows) != Outcome::Ok || rows.empty() ||
      !Text(rows[0][0]))
    return std::nullopt;
  return *Text(rows[0][0]);
}
