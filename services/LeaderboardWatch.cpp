// The leaderboard client's reads for watching and racing: a kept game, today's challenge and
// its leader's ghost.
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "services/LeaderboardRequest.h"
#include "services/LeaderboardService.h"

namespace {

using json = nlohmann::json;

// Checks that the key exists before using operator[], which on a const json must not be given a
// missing key. A missing key, a text, null and a fraction such as 3.0 all read as 0, so callers
// cannot tell them from a real 0.
long long IntOf(const json& o, const char* key) {
  return o.contains(key) && o[key].is_number_integer() ? o[key].get<long long>() : 0;
}
// An absent key and a value of another type both read as "", which lets the replies below be
// tested for a required text with a single empty() check.
std::string TextOf(const json& o, const char* key) {
  return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
}

}  // namespace

// Binary search, so the steps must be in ascending frame order. With steps (10, 40) and (25, 100),
// frame 9 gives 0, frames 10 to 24 give 40, and frame 25 onwards gives 100.
long long ChallengeGhost::ScoreAt(unsigned long long frame) const {
  // The last step at or before the frame: its score stands until the next.
  auto after = std::upper_bound(steps.begin(), steps.end(), frame,
                                [](unsigned long long f, const auto& step) { return f < step.first; });
  // upper_bound lands one past the match, hence std::prev; begin() means the frame lies before the
  // first step, where there is nothing to step back to. If two steps share a frame, the later one
  // counts.
  return after == steps.begin() ? 0 : std::prev(after)->second;
}

// The callback keeps its own copy of done, as the reply may come after this call has returned.
// When Send returns false, done is answered here instead, which relies on Send not having run the
// callback in that case.
void DesktopLeaderboardService::ReadGame(long long id, std::function<void(bool, const WatchedGame&)> done) {
  const bool sent = LeaderboardRequest::Send("GET", "/v1/games/" + std::to_string(id), "", "",
                                             [done](long status, const std::string& body) {
                                               // With exceptions turned off, a body that is not
                                               // JSON becomes a discarded value. That is not an
                                               // object, so it fails the check below like any other
                                               // bad reply.
                                               const json a = json::parse(body, nullptr, false);
                                               WatchedGame game;
                                               // The order matters: each test guards the one after
                                               // it, and a["player"] is only read once the key is
                                               // known to exist. A missing id, score, frames or
                                               // date does not fail the read; it stays 0 or empty.
                                               const bool ok = status == 200 && a.is_object() &&
                                                               !TextOf(a, "replay").empty() && a.contains("player") &&
                                                               a["player"].is_object();
                                               if (ok) {
                                                 game.id = IntOf(a, "id");
                                                 game.name = TextOf(a["player"], "name");
                                                 game.score = IntOf(a, "score");
                                                 game.frames = IntOf(a, "frames");
                                                 game.date = TextOf(a, "date");
                                                 game.replay = TextOf(a, "replay");
                                               } else {
                                                 engine::Log::Info("Leaderboard: a kept game was not read (HTTP " +
                                                                   std::to_string(status) + ")");
                                               }
                                               // The game is a local of this callback, so done must
                                               // copy whatever it wants to keep. On failure it gets
                                               // a default one.
                                               if (done) done(ok, game);
                                             });
  if (!sent && done) done(false, {});
}

void DesktopLeaderboardService::ReadChallenge(std::function<void(bool, const DailyChallenge&)> done) {
  const bool sent = LeaderboardRequest::Send("GET", "/v1/challenge", "", "", [done](long status, const std::string& body) {
    const json a = json::parse(body, nullptr, false);
    DailyChallenge c;
    // settings has to be an object because value() below throws on any other type.
    bool ok = status == 200 && a.is_object() && !TextOf(a, "seed").empty() && a.contains("settings") &&
              a["settings"].is_object();
    if (ok) {
      // The seed comes as text: 64 bits do not survive a JavaScript number.
      const std::string seed = TextOf(a, "seed");
      // stoull alone would accept a leading space or sign and stop quietly at the first other
      // character, reading "12ab" as 12, so the text must be digits throughout.
      ok = seed.find_first_not_of("0123456789") == std::string::npos && seed.size() <= 20;
      // A refused seed clears ok, yet the fields below are still filled in, so the receiver must
      // go by the flag and not by the contents.
      if (ok) c.seed = std::stoull(seed);
      c.day = TextOf(a, "day");
      const json& s = a["settings"];
      c.level = static_cast<int>(IntOf(s, "level"));
      // A missing speed reads as 0 and is raised to 1, as is a negative one. The level has no such
      // floor.
      c.speed = static_cast<int>(std::max(1LL, IntOf(s, "speed")));
      c.autoLevelUp = s.value("auto_level_up", false);
      c.quickDown = s.value("quick_down", false);
    }
    if (done) done(ok, c);
  });
  if (!sent && done) done(false, {});
}

void DesktopLeaderboardService::ReadGhost(std::function<void(bool, const ChallengeGhost&)> done) {
  const bool sent =
      LeaderboardRequest::Send("GET", "/v1/challenge/ghost", "", "", [done](long status, const std::string& body) {
        const json a = json::parse(body, nullptr, false);
        ChallengeGhost g;
        // An empty steps array is still a good answer: ScoreAt then gives 0 for every frame.
        const bool ok = status == 200 && a.is_object() && a.contains("steps") && a["steps"].is_array();
        if (ok) {
          g.day = TextOf(a, "day");
          g.name = TextOf(a, "name");
          g.score = IntOf(a, "score");
          // A malformed step is dropped by itself without failing the ghost. The parser stores
          // whole numbers from 0 up as unsigned, so [120, 400] is kept while [-1, 5] and [1.5, 5]
          // are not; a score may be negative.
          for (const json& step : a["steps"])
            if (step.is_array() && step.size() == 2 && step[0].is_number_unsigned() && step[1].is_number_integer())
              g.steps.emplace_back(step[0].get<unsigned long long>(), step[1].get<long long>());
        }
        if (done) done(ok, g);
      });
  if (!sent && done) done(false, {});
}

void DesktopLeaderboardService::ReadChallengeTicket(std::function<void(bool, const LeaderboardTicket&)> done) {
  const std::string token = engine::Prefs::Current().GetString(kTokenKey, "");
  // Unlike the reads above, this request needs the stored token. Without one nothing is sent, and
  // done runs before this function returns.
  if (token.empty()) {
    if (done) done(false, {});
    return;
  }
  const bool sent = LeaderboardRequest::Send(
      "POST", "/v1/games", R"({"challenge":true})", token, [done](long status, const std::string& body) {
        const json a = json::parse(body, nullptr, false);
        LeaderboardTicket t;
        // Success here is 201, since the POST creates something. Any other status leaves the seed
        // empty, which makes ok false below before the body is looked at again.
        const std::string seed = status == 201 && a.is_object() ? TextOf(a, "seed") : std::string();
        // The reply must also carry a challenge text, although only the ticket and the seed are
        // kept from it.
        const bool ok = !seed.empty() && seed.size() <= 20 && seed.find_first_not_of("0123456789") == std::string::npos &&
                        !TextOf(a, "ticket").empty() && !TextOf(a, "challenge").empty();
        if (ok) {
          t.id = TextOf(a, "ticket");
          t.seed = std::stoull(seed);
        } else if (status != 0) {
          engine::Log::Info("Leaderboard: no ticket for the challenge (" + std::to_string(status) + ")");
        }
        if (done) done(ok, t);
      });
  if (!sent && done) done(false, {});
}
