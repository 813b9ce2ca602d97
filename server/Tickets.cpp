// Games the server hands out: a ticket is the seed of one game, for one player, used once,
// within a week, and no game can be longer than the time since its ticket was issued.
#include <chrono>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "server/Leaderboard.h"
#include "server/Secrets.h"

HttpResponse Leaderboard::IssueTicket(const HttpRequest& req) {
  HttpResponse refusal;
  auto player = Bearer(req, refusal);
  if (!player) return refusal;
  auto refuse = [](int status, const std::string& why) {
    HttpResponse res;
    res.status = status;
    res.body = nlohmann::json{{"code", 1}, {"error", why}}.dump();
    res.headers.emplace_back("Cache-Control", "no-store");
    return res;
  };
  if (!tickets_.Allow(std::to_string(player->id))) {
    HttpResponse res = refuse(429, "too many requests");
    res.headers.emplace_back("Retry-After", std::to_string(tickets_.RetryAfterSeconds()));
    return res;
  }
  const std::string id = RandomHex(16);
  const std::string seedHex = RandomHex(8);
  if (id.size() != 32 || seedHex.size() != 16) return refuse(500, "no randomness for a ticket");
  GameTicket t;
  t.id = id;
  t.playerId = player->id;
  t.seed = std::stoull(seedHex, nullptr, 16);
  t.issuedAt = Now();
  t.expiresAt = t.issuedAt + limits_.ticketSeconds;
  // {"challenge": true}: today's daily challenge, on its seed, until its last game can come in.
  const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
  if (body.is_object() && body.contains("challenge") && body["challenge"] == true) {
    auto secret = ChallengeSecret();
    if (!secret) return Unavailable("reading the challenge's secret");
    const int64_t day = DayStart(t.issuedAt);
    t.seed = ChallengeSeed(*secret, day);
    t.challengeDay = day;
    t.expiresAt = std::min(t.expiresAt, day + 86400 + limits_.challenge.graceSeconds);
  }
  if (!store_->AddTicket(t, limits_.openTickets)) return Unavailable("storing a ticket");
  HttpResponse res;
  res.status = 201;
  // The seed as text: 64 bits do not survive a JavaScript number.
  res.body = nlohmann::ordered_json{{"code", 0},
                                    {"ticket", t.id},
                                    {"seed", std::to_string(t.seed)},
                                    {"issued", t.issuedAt},
                                    {"expires", t.expiresAt},
                                    {"challenge", t.challengeDay ? nlohmann::json(ChallengeDayName(*t.challengeDay))
                                                                 : nlohmann::json(nullptr)}}
                 .dump();
  res.headers.emplace_back("Cache-Control", "no-store");
  return res;
}

std::optional<std::pair<int, std::string>> Leaderboard::CheckTicket(const std::string& id, int64_t playerId,
                                                                    const GameReplay& replay,
                                                                    std::optional<int64_t>& challengeDay) {
  auto t = id.size() == 32 ? store_->TicketById(id) : std::nullopt;
  if (!t && id.size() == 32 && LeaderboardStore::LastCallFailed()) return std::pair{503, std::string("reading a ticket")};
  // Someone else's ticket is answered as an unknown one: ids are not to be probed.
  if (!t || t->playerId != playerId) return std::pair{422, std::string("not a ticket of this player")};
  if (t->used) return std::pair{409, std::string("this ticket's game was already submitted")};
  const int64_t now = Now();
  if (now >= t->expiresAt) return std::pair{422, std::string("the ticket has expired")};
  if (replay.seed != t->seed) return std::pair{422, std::string("the replay's seed is not its ticket's")};
  const double age = static_cast<double>(now - t->issuedAt) + limits_.ticketClockSlackSeconds;
  if (replay.Seconds() > age)
    return std::pair{422, fmt::format("the game lasts {:.0f} s, longer than the {:.0f} s since its ticket was issued",
                                      replay.Seconds(), age)};
  challengeDay = t->challengeDay;
  return std::nullopt;
}
