// The store's tickets and name keys, on the SQL both databases run.
#include "server/LeaderboardStore.h"

namespace {

// Null when the value holds another type, SQL NULL included, so it doubles as a NULL test. The
// pointer leads into v and is good only as long as v is.
const int64_t* Int(const SqlValue& v) { return std::get_if<int64_t>(&v); }
const std::string* Text(const SqlValue& v) { return std::get_if<std::string>(&v); }

}  // namespace

LeaderboardStore::Added SqlLeaderboardStore::CreateNamedPlayer(const std::string& name, const std::string& nameKey,
                                                               const std::string& tokenHash, int64_t now, int64_t& id) {
  std::vector<SqlRow> rows;
  // The insert itself finds the duplicate, so there is no gap between a check and a write in which
  // another process could take the name. id is set only on Ok.
  switch (Query("INSERT INTO players (name, name_key, token_hash, created_at) VALUES ($1, $2, $3, $4) RETURNING id",
                {name, nameKey, tokenHash, now}, &rows)) {
    case Outcome::Unique: return Added::Duplicate;
    case Outcome::Failed: return Added::Failed;
    case Outcome::Ok: break;
  }
  if (rows.empty() || !Int(rows[0][0])) return Added::Failed;
  id = *Int(rows[0][0]);
  return Added::Ok;
}

LeaderboardStore::Added SqlLeaderboardStore::RenameNamed(int64_t playerId, const std::string& name,
                                                         const std::string& nameKey) {
  // An unknown id changes no row and still gives Ok.
  switch (Query("UPDATE players SET name = $1, name_key = $2 WHERE id = $3", {name, nameKey, playerId}, nullptr)) {
    case Outcome::Ok: return Added::Ok;
    case Outcome::Unique: return Added::Duplicate;
    default: return Added::Failed;
  }
}

// nullopt is a failed query; an empty list is not an error. A player for whom SetNameKey gave
// Duplicate still has no key, so a later call can list it again.
std::optional<std::vector<PlayerRow>> SqlLeaderboardStore::PlayersWithoutNameKey(int limit) {
  std::vector<SqlRow> rows;
  if (Query("SELECT id, name FROM players WHERE name_key IS NULL ORDER BY id LIMIT $1", {int64_t{limit}}, &rows) !=
      Outcome::Ok)
    return std::nullopt;
  std::vector<PlayerRow> players;
  for (const SqlRow& r : rows)
    if (r.size() >= 2 && Int(r[0]) && Text(r[1])) players.push_back({*Int(r[0]), *Text(r[1])});
  return players;
}

LeaderboardStore::Added SqlLeaderboardStore::SetNameKey(int64_t playerId, const std::string& nameKey) {
  // The IS NULL test keeps a key that was set in the meantime; the result is Ok then too, with
  // nothing changed.
  switch (Query("UPDATE players SET name_key = $1 WHERE id = $2 AND name_key IS NULL", {nameKey, playerId}, nullptr)) {
    case Outcome::Ok: return Added::Ok;
    case Outcome::Unique: return Added::Duplicate;
    default: return Added::Failed;
  }
}

bool SqlLeaderboardStore::AddTicket(const GameTicket& t, int keepOpen) {
  // The seed's 64 bits as the signed integer both databases hold.
  std::vector<SqlValue> params = {t.id, t.playerId, static_cast<int64_t>(t.seed), t.issuedAt, t.expiresAt, SqlValue{}};
  if (t.challengeDay) params.back() = *t.challengeDay;
  if (Query("INSERT INTO tickets (id, player_id, seed, issued_at, expires_at, challenge_day) VALUES ($1, $2, $3, $4, $5, $6)",
            params, nullptr) != Outcome::Ok)
    return false;
  // A client that lost its tickets is not locked out, and one cannot hoard seeds to choose from.
  // Challenge tickets (one seed a day) are counted apart, so taking one ends no kept ticket.
  static const std::string kind = "(CASE WHEN challenge_day IS NULL THEN 0 ELSE 1 END) = $4";
  // Ends the player's open tickets of the same kind beyond the newest keepOpen, the one just
  // inserted counted among them. With keepOpen 3 and four open, the oldest gets this ticket's
  // issue time as its expires_at, and CheckTicket refuses it from that second on.
  return Query("UPDATE tickets SET expires_at = $2 WHERE player_id = $1 AND used_at IS NULL AND expires_at > $2 AND " +
                   kind + " AND id NOT IN (SELECT id FROM tickets WHERE player_id = $1 AND used_at IS NULL AND expires_at > $2"
                   " AND " + kind + " ORDER BY issued_at DESC, id DESC LIMIT $3)",
               {t.playerId, t.issuedAt, int64_t{keepOpen}, int64_t{t.challengeDay ? 1 : 0}}, nullptr) == Outcome::Ok;
}

// A failed query and an unknown id both give nullopt; CheckTicket tells them apart with
// LastCallFailed.
std::optional<GameTicket> SqlLeaderboardStore::TicketById(const std::string& id) {
  std::vector<SqlRow> rows;
  if (Query("SELECT player_id, seed, issued_at, expires_at, used_at, challenge_day FROM tickets WHERE id = $1", {id},
            &rows) !=
          Outcome::Ok ||
      rows.empty())
    return std::nullopt;
  const SqlRow& r = rows[0];
  if (r.size() < 6 || !Int(r[0]) || !Int(r[1]) || !Int(r[2]) || !Int(r[3])) return std::nullopt;
  // The cast undoes AddTicket's: a seed of 2^64 - 1 is stored as -1 and comes back whole.
  GameTicket t{id, *Int(r[0]), static_cast<uint64_t>(*Int(r[1])), *Int(r[2]), *Int(r[3]), Int(r[4]) != nullptr, {}};
  if (Int(r[5])) t.challengeDay = *Int(r[5]);
  return t;
}

LeaderboardStore::Added SqlLeaderboardStore::UseTicket(const std::string& id, int64_t playerId, int64_t now) {
  std::vector<SqlRow> rows;
  // Test and mark are one statement, so of two submissions of a ticket one gets the row and the
  // other none. No row is reported as Duplicate, also for an unknown id or another player's
  // ticket.
  if (Query("UPDATE tickets SET used_at = $3 WHERE id = $1 AND player_id = $2 AND used_at IS NULL RETURNING id",
            {id, playerId, now}, &rows) != Outcome::Ok)
    return Added::Failed;
  return rows.empty() ? Added::Duplicate : Added::Ok;
}
