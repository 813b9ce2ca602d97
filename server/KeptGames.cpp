// The leaderboard's kept games and the daily challenge: replays served for watching, one seed a
// day for everyone, its board, and the day's leader's score through their game (the ghost).
#include <charconv>
#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "server/Leaderboard.h"
#include "server/JsonAnswers.h"
#include "server/Secrets.h"

namespace {

using json = nlohmann::ordered_json;


// A game id of 0 means the row has no kept game: it goes out as null, so a reader never asks for
// game 0.
json Row(const BoardRow& r) {
  return {{"rank", r.rank}, {"id", r.playerId}, {"name", r.name}, {"score", r.score},
          {"game", r.gameId ? json(r.gameId) : json(nullptr)}};
}

// "YYYY-MM-DD" as the day's start (Unix seconds, UTC); nothing for anything else.
std::optional<int64_t> ParseDay(const std::string& text) {
  int y = 0, m = 0, d = 0;
  // The shape is settled before any number is read: std::stoi would throw on letters and would
  // accept a sign or leading spaces.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
  std::tm tm{};
  // tm counts years from 1900 and months from 0. "2027-02-30" gives 127, 1 and 30, which timegm
  // turns into 2 March; named again that is "2027-03-02", not the text that came in, so it is
  // refused.
  tm.tm_year = y - 1900, tm.tm_mon = m - 1, tm.tm_mday = d;
  const int64_t day = static_cast<int64_t>(timegm(&tm));
  // timegm rolls 2027-02-30 over into March: only a date that names itself is one.
  if (ChallengeDayName(day) != text) return std::nullopt;
  return day;
}

// Uses gmtime_r, which fills the caller's own struct, so handlers on several threads can format
// times at once. A time of 0 gives "1970-01-01T00:00:00Z".
std::string IsoTime(int64_t t) {
  const std::time_t time = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&time, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

// The clock by which challenge days begin and are published and finished games are stamped.
int64_t Leaderboard::Now() const { return clock_(); }

// A configured secret wins and needs no lock. Otherwise the stored one is read once and kept in
// secret_ under secretMutex_. Nothing means it could not be had; secret_ then stays empty, so the
// next call tries again.
std::optional<std::string> Leaderboard::ChallengeSecret() {
  if (!limits_.challengeSecret.empty()) return limits_.challengeSecret;
  std::lock_guard lock(secretMutex_);
  if (secret_.empty()) {
    // The first process to ask stores one; every other reads that one.
    const std::string candidate = RandomHex(32);
    // 32 random bytes make 64 hex digits. Any other length means there was no randomness, and such
    // a candidate must not be stored, since every later seed would rest on it.
    if (candidate.size() != 64) return std::nullopt;
    auto kept = store_->SettingOr("challenge_secret", candidate);
    if (!kept || kept->empty()) return std::nullopt;
    secret_ = *kept;
  }
  return secret_;
}

// Submit() calls this once the ticket has named the day. The deadline is the same moment from
// which Game() shows that day's replays, so nobody can copy a published game and still send it in.
bool Leaderboard::CheckChallengeGame(const GameReplay& replay, int64_t day, std::string& why) const {
  if (Now() >= PublishedAt(day)) {
    why = "the challenge of " + ChallengeDayName(day) + " is over";
    return false;
  }
  if (!SameChallengeSettings(replay.settings, limits_.challenge.settings)) {
    why = "a challenge game is played with the challenge's options";
    return false;
  }
  return true;
}

HttpResponse Leaderboard::Game(const HttpRequest& req) {
  HttpResponse refusal;
  if (ReadLimited(req, refusal)) return refusal;
  const std::string text = req.path.substr(req.path.rfind('/') + 1);
  int64_t id = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole last path segment must be a number of at least 1: "", "12x" and "0" are all answered
  // as a game that does not exist.
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || id < 1) return RefusalAnswer(404, "no such game");
  auto game = store_->GameById(id);
  // An empty result has two meanings, no such row or a failed read. LastCallFailed() tells them
  // apart and must be asked before another store call is made.
  if (!game && LeaderboardStore::LastCallFailed()) return Unavailable("reading a kept game");
  if (!game) return RefusalAnswer(404, "no such game");
  // Until nobody can still send a game of that day, its moves stay unseen.
  if (game->challengeDay && Now() < PublishedAt(*game->challengeDay))
    return RefusalAnswer(404, "a challenge game is shown once its day is over");
  return JsonAnswer(200, {{"code", 0},
                    {"id", game->id},
                    {"player", {{"id", game->playerId}, {"name", game->name}}},
                    {"score", game->score},
                    {"frames", game->frames},
                    {"played_at", game->playedAt},
                    {"date", IsoTime(game->playedAt)},
                    {"challenge", game->challengeDay ? json(ChallengeDayName(*game->challengeDay)) : json(nullptr)},
                    {"replay", game->replay}});
}

// The seed is worked out from the secret and the day on each request, so processes that share the
// secret hand out the same one without storing it.
HttpResponse Leaderboard::Challenge(const HttpRequest& req) {
  HttpResponse refusal;
  if (ReadLimited(req, refusal)) return refusal;
  auto secret = ChallengeSecret();
  if (!secret) return Unavailable("reading the challenge's secret");
  const int64_t day = DayStart(Now());
  const ReplaySettings& s = limits_.challenge.settings;
  // The seed as text: 64 bits do not survive a JavaScript number.
  return JsonAnswer(200, {{"code", 0},
                    {"day", ChallengeDayName(day)},
                    {"starts", day},
                    {"ends", day + 86400},
                    {"seed", std::to_string(ChallengeSeed(*secret, day))},
                    {"settings",
                     {{"level", s.level}, {"speed", s.levelSpeed}, {"auto_level_up", s.autoLevelUp != 0},
                      {"quick_down", s.quickDown != 0}}}});
}

HttpResponse Leaderboard::ChallengeBoard(const HttpRequest& req) {
  HttpResponse refusal;
  if (ReadLimited(req, refusal)) return refusal;
  int64_t top = 10;
  // Without the parameter top stays 10. "100" passes; "101", "0" and "7a" are refused, as the
  // number must use up the whole text.
  if (auto text = req.query ? req.query("top") : std::nullopt) {
    const auto parsed = std::from_chars(text->data(), text->data() + text->size(), top);
    if (parsed.ec != std::errc() || parsed.ptr != text->data() + text->size() || top < 1 || top > 100)
      return RefusalAnswer(400, "top is 1 to 100, day a date (YYYY-MM-DD) not after today");
  }
  const int64_t today = DayStart(Now());
  int64_t day = today;
  if (auto text = req.query ? req.query("day") : std::nullopt) {
    auto parsed = ParseDay(*text);
    // Both values are day starts in seconds, so they compare directly: today is allowed, tomorrow
    // is not.
    if (!parsed || *parsed > today) return RefusalAnswer(400, "top is 1 to 100, day a date (YYYY-MM-DD) not after today");
    day = *parsed;
  }
  std::optional<PlayerRow> me;
  // The board is open to everyone, but a token that is sent must be good: a bad one refuses the
  // request instead of quietly leaving out "me".
  if (req.header && req.header("Authorization")) {
    me = Bearer(req, refusal);
    if (!me) return refusal;
  }
  auto rows = store_->ChallengeRange(day, static_cast<int>(top));
  if (!rows) return Unavailable("reading a challenge board");
  // "published" uses the same test as Game(), so it tells a page whether the games in these rows
  // can be opened yet.
  json body = {{"code", 0}, {"board", "challenge"}, {"day", ChallengeDayName(day)}, {"since", day},
               {"published", Now() >= PublishedAt(day)}, {"top", json::array()}};
  for (const BoardRow& r : *rows) body["top"].push_back(Row(r));
  if (me) {
    auto row = store_->ChallengeRankOf(day, me->id);
    // No row without a failure means the player has not played that day; they still get a "me"
    // entry, with a null rank and score.
    if (!row && LeaderboardStore::LastCallFailed()) return Unavailable("reading a challenge rank");
    body["me"] = row ? Row(*row)
                     : json{{"rank", nullptr}, {"id", me->id}, {"name", me->name}, {"score", nullptr}, {"game", nullptr}};
  }
  return JsonAnswer(200, body);
}

// Can be shown while the day is still running, because Finish() stored only frames and scores as
// the ghost, never the moves.
HttpResponse Leaderboard::Ghost(const HttpRequest& req) {
  HttpResponse refusal;
  if (ReadLimited(req, refusal)) return refusal;
  const int64_t day = DayStart(Now());
  auto leader = store_->ChallengeRange(day, 1);
  if (!leader) return Unavailable("reading a challenge board");
  if (leader->empty()) return RefusalAnswer(404, "nobody has played today's challenge yet");
  const BoardRow& first = leader->front();
  auto ghost = store_->GhostOf(first.gameId);
  if (!ghost && LeaderboardStore::LastCallFailed()) return Unavailable("reading a ghost");
  // Parsing with exceptions off gives a discarded value for broken text. A missing or unreadable
  // ghost thus becomes an empty list, and the leader's name and score are still sent.
  json steps = ghost ? json::parse(*ghost, nullptr, false) : json::array();
  if (steps.is_discarded()) steps = json::array();
  return JsonAnswer(200, {{"code", 0},
                    {"day", ChallengeDayName(day)},
                    {"game", first.gameId},
                    {"id", first.playerId},
                    {"name", first.name},
                    {"score", first.score},
                    {"steps", steps}});
}
