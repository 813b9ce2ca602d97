/*
 * Keeps the player's token, unsent games and spare tickets in the preferences store and exchanges
 * them with the leaderboard server through LeaderboardRequest. A finished game is stored first;
 * Flush then sends the front of the queue, and the answer decides whether that game leaves it and
 * when the next request goes. FetchTickets refills the ticket pool in the same self-continuing
 * way. sending_ and fetching_ hold each chain to one request at a time, and neither chain starts
 * without a token. Answers arrive in later frames, so the callbacks read the store again instead
 * of relying on what was there when they were sent.
 */
#include "services/LeaderboardService.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "services/LeaderboardRequest.h"
#include "services/GameConfig.h"

namespace {
// Returned by reference so that SetCurrent can assign through it; null means the desktop service.
LeaderboardService*& Override() {
  static LeaderboardService* service = nullptr;
  return service;
}
}  // namespace

std::string LeaderboardService::DefaultUserName() const {
  if (IsSignedIn()) {
    std::string name = LocalUserName();
    if (!name.empty()) return name;
  }
  // Also reached by a signed-in player whose stored name is empty.
  return "Player";
}

LeaderboardService& LeaderboardService::Current() {
  // Built on the first call and kept until the program ends, so request callbacks can hold its
  // `this` across scene changes.
  static DesktopLeaderboardService desktop;
  LeaderboardService* chosen = Override();
  return chosen ? *chosen : desktop;
}

void LeaderboardService::SetCurrent(LeaderboardService* service) { Override() = service; }


// Answers before it returns, and records a report only when it succeeds.
void ScriptedLeaderboardService::ReportScore(long long score, std::string_view leaderboardId, ReportDone done) {
  bool ok = signedIn && reportsSucceed;
  if (ok) reports.push_back({score, std::string(leaderboardId)});
  if (done) done(ok);
}

// A refused name leaves an earlier sign-in and its name as they were.
void ScriptedLeaderboardService::SignIn(const std::string& name, SignInDone done) {
  const bool ok = name != refusedName;
  if (ok) {
    signedIn = true;
    userName = name;
  }
  if (done) done(ok, ok ? "" : refusal);
}

void ScriptedLeaderboardService::Rename(const std::string& name, SignInDone done) {
  // Renaming while signed out fails with the same `refusal` text as a refused name.
  const bool ok = signedIn && name != refusedName;
  if (ok) userName = name;
  if (done) done(ok, ok ? "" : refusal);
}

namespace {
engine::Prefs& Store() { return engine::Prefs::Current(); }

// A finished game waiting to be sent. Builds from before tickets queued bare replays (strings):
// they are read as games without a ticket, which the server refuses.
struct QueuedGame {
  std::string replay;
  std::string ticket;
  // Lets Flush tell whether the front of the queue is still the game it sent.
  bool operator==(const QueuedGame&) const = default;
};

// Parsing does not throw: text that is not JSON gives a value that is not an array, and so an
// empty queue. Entries of another shape are skipped.
std::vector<QueuedGame> ReadQueue() {
  const nlohmann::json q = nlohmann::json::parse(Store().GetString(DesktopLeaderboardService::kQueueKey, "[]"), nullptr, false);
  std::vector<QueuedGame> out;
  if (q.is_array())
    for (const auto& e : q) {
      if (e.is_string()) out.push_back({e.get<std::string>(), ""});
      else if (e.is_object() && e.contains("replay") && e["replay"].is_string())
        out.push_back({e["replay"].get<std::string>(), e.value("ticket", std::string())});
    }
  return out;
}

void WriteQueue(const std::vector<QueuedGame>& queue) {
  nlohmann::json q = nlohmann::json::array();
  for (const QueuedGame& g : queue) q.push_back({{"replay", g.replay}, {"ticket", g.ticket}});
  Store().SetString(DesktopLeaderboardService::kQueueKey, q.dump());
  // Saved at once, so a queued game does not depend on a later save.
  Store().Save();
}

// The tickets kept for games to come, oldest first: {"ticket", "seed" (decimal), "expires"
// (Unix seconds, the server's clock)}. Expired ones are dropped as they are read.
struct KeptTicket {
  std::string id;
  uint64_t seed = 0;
  long long expires = 0;
};

// Gives the usable tickets in stored order. The store itself keeps the dropped ones until a caller
// passes the result to WriteTickets.
std::vector<KeptTicket> ReadTickets() {
  const nlohmann::json list =
      nlohmann::json::parse(Store().GetString(DesktopLeaderboardService::kTicketsKey, "[]"), nullptr, false);
  std::vector<KeptTicket> out;
  const long long now = static_cast<long long>(std::time(nullptr));
  if (!list.is_array()) return out;
  for (const auto& t : list) {
    if (!t.is_object() || !t.contains("ticket") || !t["ticket"].is_string() || !t.contains("seed") ||
        !t["seed"].is_string() || !t.contains("expires") || !t["expires"].is_number_integer())
      continue;
    KeptTicket k{t["ticket"].get<std::string>(), 0, t["expires"].get<long long>()};
    const std::string seed = t["seed"].get<std::string>();
    auto parsed = std::from_chars(seed.data(), seed.data() + seed.size(), k.seed);
    // The whole text must be a number: "12x" stops at the x, and an empty, negative or over-64-bit
    // seed gives an error code. A ticket is gone in the second it expires: with expires 1000 it is
    // kept at 999 and dropped at 1000.
    if (parsed.ec != std::errc() || parsed.ptr != seed.data() + seed.size() || k.expires <= now) continue;
    out.push_back(std::move(k));
  }
  return out;
}

void WriteTickets(const std::vector<KeptTicket>& tickets) {
  nlohmann::json list = nlohmann::json::array();
  // The seed is written as text, so its 64 bits survive JSON readers that hold numbers as doubles,
  // which are exact only up to 2^53.
  for (const KeptTicket& t : tickets)
    list.push_back({{"ticket", t.id}, {"seed", std::to_string(t.seed)}, {"expires", t.expires}});
  Store().SetString(DesktopLeaderboardService::kTicketsKey, list.dump());
  Store().Save();
}

// What the player reads when the server says no to a name.
std::string RefusalOf(long status) {
  // A success code can end up here too: a 201 without a usable token falls to the default, SERVER
  // ERROR.
  switch (status) {
    case 0: return "NO CONNECTION";
    case 400:
    case 422: return "NAME NOT ALLOWED";
    case 401: return "UNKNOWN PLAYER";
    case 409: return "NAME TAKEN";
    case 429:
    case 503: return "TRY LATER";  // busy, or its database is: nothing wrong with the name
    default: return "SERVER ERROR";
  }
}

// A missing or mistyped field keeps its default, so one odd row does not cost the rest of the
// board.
LeaderboardEntry EntryOf(const nlohmann::json& row) {
  LeaderboardEntry e;
  if (row.is_object()) {
    if (row.contains("rank") && row["rank"].is_number_integer()) e.rank = row["rank"].get<long long>();
    if (row.contains("name") && row["name"].is_string()) e.name = row["name"].get<std::string>();
    if (row.contains("score") && row["score"].is_number_integer()) e.score = row["score"].get<long long>();
    if (row.contains("game") && row["game"].is_number_integer()) e.game = row["game"].get<long long>();
  }
  return e;
}
}  // namespace

// The stored token is the whole sign-in state. It lasts across runs, and having one does not mean
// that the server still accepts it.
bool DesktopLeaderboardService::IsSignedIn() const { return !Store().GetString(kTokenKey, "").empty(); }

std::string DesktopLeaderboardService::LocalUserName() const {
  return IsSignedIn() ? Store().GetString(kNameKey, "") : std::string();
}

std::size_t DesktopLeaderboardService::Queued() const { return ReadQueue().size(); }

void DesktopLeaderboardService::ReportScore(long long /*score*/, std::string_view /*leaderboardId*/, ReportDone done) {
  Flush();
  // Success here means signed in, not ranked: the request Flush may have started has not been
  // answered yet.
  if (done) done(IsSignedIn());
}

std::optional<LeaderboardTicket> DesktopLeaderboardService::PeekTicket() {
  if (!IsSignedIn()) return std::nullopt;
  std::vector<KeptTicket> tickets = ReadTickets();
  if (tickets.empty()) return std::nullopt;
  // Only looks: the ticket stays in the store until TakeTicket gets its id.
  return LeaderboardTicket{tickets.front().id, tickets.front().seed};
}

bool DesktopLeaderboardService::TakeTicket(const std::string& id) {
  std::vector<KeptTicket> tickets = ReadTickets();
  // Searched by id, not taken from the front, because a ticket may have expired since PeekTicket
  // returned it.
  auto it = std::find_if(tickets.begin(), tickets.end(), [&](const KeptTicket& t) { return t.id == id; });
  const bool kept = !id.empty() && it != tickets.end();
  if (kept) tickets.erase(it);
  // Written even when the id was not found, which clears expired tickets from the store. It must
  // come before FetchTickets, which counts the pool from the store.
  WriteTickets(tickets);
  FetchTickets();  // the pool is filled again while the game is played, when online
  return kept;
}

// Each request brings one ticket, and the callback calls this again until the size check ends the
// chain: with one of three kept, two requests follow one another.
void DesktopLeaderboardService::FetchTickets() {
  if (fetching_ || !IsSignedIn() || ReadTickets().size() >= kTicketPool) return;
  // The flag takes Send's result, so with no scene it stays false and a later call can try again.
  // This relies on the callback never running inside Send; otherwise the result would overwrite
  // the false set there.
  fetching_ = LeaderboardRequest::Send(
      "POST", "/v1/games", "{}", Store().GetString(kTokenKey, ""), [this](long status, const std::string& body) {
        fetching_ = false;
        // A failed request passes an empty body, which parses to a value that is not an object and
        // so fails the check below.
        const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
        if (status != 201 || !answer.is_object() || !answer.contains("ticket") || !answer["ticket"].is_string() ||
            !answer.contains("seed") || !answer["seed"].is_string() || !answer.contains("expires") ||
            !answer["expires"].is_number_integer()) {
          // Status 0 is left out because LeaderboardRequest has already logged it.
          if (status != 0) engine::Log::Info("Leaderboard: no ticket for the next games (" + std::to_string(status) + ")");
          return;  // tried again the next time the server is asked anything
        }
        // Read now, not before the request: a game may have taken a ticket in the meantime.
        nlohmann::json list = nlohmann::json::parse(Store().GetString(kTicketsKey, "[]"), nullptr, false);
        if (!list.is_array()) list = nlohmann::json::array();
        list.push_back({{"ticket", answer["ticket"]}, {"seed", answer["seed"]}, {"expires", answer["expires"]}});
        Store().SetString(kTicketsKey, list.dump());
        WriteTickets(ReadTickets());  // as read back: a seed that does not parse is not kept
        FetchTickets();
      });
}

// The game is stored before anything is sent, so it also waits there while nobody is signed in.
void DesktopLeaderboardService::ReportGame(const std::string& replay, long long score, const std::string& ticket) {
  std::vector<QueuedGame> queue = ReadQueue();
  queue.push_back({replay, ticket});
  if (queue.size() > kQueueLimit) {
    // Trims from the front, where the oldest are: 20 waiting games plus this one make 21, so one
    // goes.
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queue.size() - kQueueLimit));
    engine::Log::Info("Leaderboard: the queue is full; the oldest unsent game is dropped");
  }
  WriteQueue(queue);
  engine::Log::Info("Leaderboard: a game of " + std::to_string(score) + " points is queued (" +
                    std::to_string(queue.size()) + " waiting)");
  Flush();
}

void DesktopLeaderboardService::Flush(double delaySeconds) {
  // sending_ is also true while a delayed retry waits, so no second request can send the same
  // game.
  if (sending_ || !IsSignedIn()) return;
  // A delayed call is the retry after a failed answer; asking for tickets then would likely fail
  // too.
  if (delaySeconds == 0.0) FetchTickets();
  std::vector<QueuedGame> queue = ReadQueue();
  if (queue.empty()) return;
  // A copy, since the callback compares it with the queue as it is by then.
  const QueuedGame game = queue.front();
  nlohmann::json sent{{"replay", game.replay}};
  if (!game.ticket.empty()) sent["ticket"] = game.ticket;
  sending_ = LeaderboardRequest::Send(
      "POST", "/v1/scores", sent.dump(), Store().GetString(kTokenKey, ""),
      [this, game](long status, const std::string& body) {
        // Cleared first, because the Flush calls below return at once while it is set.
        sending_ = false;
        if (status == 0 || status == 429 || status >= 500) {
          // Not answered, or not now (503: the server's database is in trouble): the game and the
          // sign-in stay for the next try.
          Flush(kRetrySeconds);
          return;
        }
        // The game stays queued and the chain stops here, as sending again with the same token
        // would get the same answer. A new SignIn starts it again.
        if (status == 401) {
          engine::Log::Error("Leaderboard: the server does not know this player's token; sign in again");
          return;
        }
        // Games may have been added while the request was out, and a full queue may have dropped
        // the very game that was sent. Then the front is a different, unsent game and must not be
        // erased.
        std::vector<QueuedGame> left = ReadQueue();
        if (!left.empty() && left.front() == game) left.erase(left.begin());
        WriteQueue(left);
        // Any other status here is final: a 422, for example, has already taken the game off the
        // queue, so it cannot block those behind it.
        if (status == 200) {
          const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
          engine::Log::Info("Leaderboard: a game was verified and ranked" +
                            (answer.is_object() && answer.contains("score") ? " with " + answer["score"].dump() + " points"
                                                                              : std::string()));
          if (onGameRanked) {
            auto ranked = onGameRanked;  // it may replace itself
            ranked();
          }
        } else {
          engine::Log::Error("Leaderboard: the server refused a game (" + std::to_string(status) + "); it is dropped");
        }
        // Goes on with the next game until the queue is empty.
        Flush();
      },
      delaySeconds);
}

// Creates a player on the server and stores the token it answers with. Until a good answer arrives
// the store is untouched, so a failed try keeps an earlier sign-in.
void DesktopLeaderboardService::SignIn(const std::string& name, SignInDone done) {
  const bool sent = LeaderboardRequest::Send(
      "POST", "/v1/players", nlohmann::json{{"name", name}}.dump(), "",
      [this, done](long status, const std::string& body) {
        const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
        if (status != 201 || !answer.is_object() || !answer.contains("token") || !answer["token"].is_string()) {
          const std::string why = RefusalOf(status);
          engine::Log::Info("Leaderboard: signing in failed (" + std::to_string(status) + ")");
          if (done) done(false, why);
          return;
        }
        // The server's form of the name is stored, not the one typed.
        const std::string chosen = answer.value("name", std::string());
        Store().SetString(kTokenKey, answer["token"].get<std::string>());
        Store().SetString(kTicketsKey, "[]");  // tickets are a player's own: another's would be refused
        Store().SetString(kNameKey, chosen);
        Store().SetString(GameConfig::NAME_KEY_SAVE, chosen);
        Store().Save();
        engine::Log::Info("Leaderboard: signed in as player " + answer.value("id", nlohmann::json()).dump());
        if (done) done(true, "");
        // Games finished before signing in have been waiting in the queue and can go now.
        Flush();
      });
  // When Send returns false its callback never runs, so the outcome is given here; that keeps
  // `done` to one call either way.
  if (!sent && done) done(false, "NO CONNECTION");
}

// Changes the stored names only after the server has accepted the new one; a refusal leaves the
// old name in place.
void DesktopLeaderboardService::Rename(const std::string& name, SignInDone done) {
  if (!IsSignedIn()) {
    if (done) done(false, "NOT SIGNED IN");
    return;
  }
  const bool sent = LeaderboardRequest::Send(
      "PUT", "/v1/me/name", nlohmann::json{{"name", name}}.dump(), Store().GetString(kTokenKey, ""),
      [done](long status, const std::string& body) {
        const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
        if (status != 200 || !answer.is_object() || !answer.contains("name") || !answer["name"].is_string()) {
          engine::Log::Info("Leaderboard: renaming failed (" + std::to_string(status) + ")");
          if (done) done(false, RefusalOf(status));
          return;
        }
        // The name as the server keeps it; the local ranking's new entries carry it too.
        const std::string chosen = answer["name"].get<std::string>();
        Store().SetString(kNameKey, chosen);
        Store().SetString(GameConfig::NAME_KEY_SAVE, chosen);
        Store().Save();
        engine::Log::Info("Leaderboard: renamed");
        if (done) done(true, "");
      });
  if (!sent && done) done(false, "NO CONNECTION");
}

// A read of the smallest board: a server without the leaderboard (or none at all) does not
// answer it.
void DesktopLeaderboardService::CheckServer(std::function<void(bool answered)> done) {
  const bool sent = LeaderboardRequest::Send("GET", "/v1/boards/day?top=1", "", "", [this, done](long status, const std::string&) {
    // An answering server is a chance to fill the pool, so that later games can be played on
    // tickets offline.
    if (status == 200) FetchTickets();
    if (done) done(status == 200);
  });
  if (!sent && done) done(false);
}

// Sends three requests that may finish in any order and calls `done` when the last is accounted
// for. The shared pointers keep the boards and counters alive after this method returns.
void DesktopLeaderboardService::ReadBoards(BoardsDone done) {
  auto boards = std::make_shared<std::vector<LeaderboardBoard>>();
  // Must equal the number of ids in the loop: higher and `done` never runs, lower and it runs too
  // early.
  auto left = std::make_shared<int>(3);
  auto failed = std::make_shared<bool>(false);
  const std::string token = Store().GetString(kTokenKey, "");
  for (const char* id : {"day", "week", "all"}) {
    boards->push_back({id, {}, std::nullopt});
    // An index, because a later push_back may move the boards and leave a pointer or reference
    // dangling.
    const std::size_t at = boards->size() - 1;
    const bool sent = LeaderboardRequest::Send(
        "GET", std::string("/v1/boards/") + id + "?top=10", "", token,
        [this, boards, left, failed, at, done](long status, const std::string& body) {
          const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
          // One bad answer makes the whole read fail, yet the other boards are still filled in and
          // handed over with the false.
          if (status != 200 || !answer.is_object() || !answer.contains("top") || !answer["top"].is_array()) {
            *failed = true;
          } else {
            LeaderboardBoard& b = (*boards)[at];
            for (const auto& row : answer["top"]) b.top.push_back(EntryOf(row));
            if (answer.contains("me") && answer["me"].is_object() && answer["me"]["rank"].is_number_integer())
              b.me = EntryOf(answer["me"]);
          }
          if (--*left == 0) {
            if (done) done(!*failed, *boards);
            if (!*failed) Flush();  // the server answers again: what waits goes now
          }
        });
    // A request that never started is counted here in place of its callback. With no scene the
    // count goes 3, 2, 1, 0 and `done` runs once, with false.
    if (!sent) {
      *failed = true;
      if (--*left == 0 && done) done(false, *boards);
    }
  }
}

void DesktopLeaderboardService::ReadChallengeBoard(std::function<void(bool, const LeaderboardBoard&)> done) {
  const bool sent = LeaderboardRequest::Send(
      "GET", "/v1/boards/challenge?top=10", "", Store().GetString(kTokenKey, ""),
      [done](long status, const std::string& body) {
        const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
        // On a bad answer the caller gets this board with its id and no rows; if nothing could be
        // sent, the id is empty too.
        LeaderboardBoard b{"challenge", {}, std::nullopt};
        const bool ok = status == 200 && answer.is_object() && answer.contains("top") && answer["top"].is_array();
        if (ok) {
          for (const auto& row : answer["top"]) b.top.push_back(EntryOf(row));
          if (answer.contains("me") && answer["me"].is_object() && answer["me"]["rank"].is_number_integer())
            b.me = EntryOf(answer["me"]);
        }
        if (done) done(ok, b);
      });
  if (!sent && done) done(false, {});
}
