#include "services/LeaderboardService.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "services/LeaderboardRequest.h"
#include "services/GameConfig.h"

namespace {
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
  return "Player";
}

LeaderboardService& LeaderboardService::Current() {
  static DesktopLeaderboardService desktop;
  LeaderboardService* chosen = Override();
  return chosen ? *chosen : desktop;
}

void LeaderboardService::SetCurrent(LeaderboardService* service) { Override() = service; }


void ScriptedLeaderboardService::ReportScore(long long score, std::string_view leaderboardId, ReportDone done) {
  bool ok = signedIn && reportsSucceed;
  if (ok) reports.push_back({score, std::string(leaderboardId)});
  if (done) done(ok);
}

void ScriptedLeaderboardService::SignIn(const std::string& name, SignInDone done) {
  const bool ok = name != refusedName;
  if (ok) {
    signedIn = true;
    userName = name;
  }
  if (done) done(ok, ok ? "" : refusal);
}

void ScriptedLeaderboardService::Rename(const std::string& name, SignInDone done) {
  const bool ok = signedIn && name != refusedName;
  if (ok) userName = name;
  if (done) done(ok, ok ? "" : refusal);
}

namespace {
engine::Prefs& Store() { return engine::Prefs::Current(); }

std::vector<std::string> ReadQueue() {
  const nlohmann::json q = nlohmann::json::parse(Store().GetString(DesktopLeaderboardService::kQueueKey, "[]"), nullptr, false);
  std::vector<std::string> out;
  if (q.is_array())
    for (const auto& e : q)
      if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

void WriteQueue(const std::vector<std::string>& queue) {
  Store().SetString(DesktopLeaderboardService::kQueueKey, nlohmann::json(queue).dump());
  Store().Save();
}

// What the player reads when the server says no to a name.
std::string RefusalOf(long status) {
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

bool DesktopLeaderboardService::IsSignedIn() const { return !Store().GetString(kTokenKey, "").empty(); }

std::string DesktopLeaderboardService::LocalUserName() const {
  return IsSignedIn() ? Store().GetString(kNameKey, "") : std::string();
}

std::size_t DesktopLeaderboardService::Queued() const { return ReadQueue().size(); }

void DesktopLeaderboardService::ReportScore(long long /*score*/, std::string_view /*leaderboardId*/, ReportDone done) {
  Flush();
  if (done) done(IsSignedIn());
}

void DesktopLeaderboardService::ReportGame(const std::string& replay, long long score) {
  std::vector<std::string> queue = ReadQueue();
  queue.push_back(replay);
  if (queue.size() > kQueueLimit) {
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queue.size() - kQueueLimit));
    engine::Log::Info("Leaderboard: the queue is full; the oldest unsent game is dropped");
  }
  WriteQueue(queue);
  engine::Log::Info("Leaderboard: a game of " + std::to_string(score) + " points is queued (" +
                    std::to_string(queue.size()) + " waiting)");
  Flush();
}

void DesktopLeaderboardService::Flush(double delaySeconds) {
  if (sending_ || !IsSignedIn()) return;
  std::vector<std::string> queue = ReadQueue();
  if (queue.empty()) return;
  const std::string replay = queue.front();
  sending_ = LeaderboardRequest::Send(
      "POST", "/v1/scores", nlohmann::json{{"replay", replay}}.dump(), Store().GetString(kTokenKey, ""),
      [this, replay](long status, const std::string& body) {
        sending_ = false;
        if (status == 0 || status == 429 || status >= 500) {
          // Not answered, or not now (503: the server's database is in trouble): the game and the
          // sign-in stay for the next try.
          Flush(kRetrySeconds);
          return;
        }
        if (status == 401) {
          engine::Log::Error("Leaderboard: the server does not know this player's token; sign in again");
          return;
        }
        std::vector<std::string> left = ReadQueue();
        if (!left.empty() && left.front() == replay) left.erase(left.begin());
        WriteQueue(left);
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
        Flush();
      },
      delaySeconds);
}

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
        const std::string chosen = answer.value("name", std::string());
        Store().SetString(kTokenKey, answer["token"].get<std::string>());
        Store().SetString(kNameKey, chosen);
        Store().SetString(GameConfig::NAME_KEY_SAVE, chosen);
        Store().Save();
        engine::Log::Info("Leaderboard: signed in as player " + answer.value("id", nlohmann::json()).dump());
        if (done) done(true, "");
        Flush();
      });
  if (!sent && done) done(false, "NO CONNECTION");
}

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
  const bool sent = LeaderboardRequest::Send("GET", "/v1/boards/day?top=1", "", "", [done](long status, const std::string&) {
    if (done) done(status == 200);
  });
  if (!sent && done) done(false);
}

void DesktopLeaderboardService::ReadBoards(BoardsDone done) {
  auto boards = std::make_shared<std::vector<LeaderboardBoard>>();
  auto left = std::make_shared<int>(3);
  auto failed = std::make_shared<bool>(false);
  const std::string token = Store().GetString(kTokenKey, "");
  for (const char* id : {"day", "week", "all"}) {
    boards->push_back({id, {}, std::nullopt});
    const std::size_t at = boards->size() - 1;
    const bool sent = LeaderboardRequest::Send(
        "GET", std::string("/v1/boards/") + id + "?top=10", "", token,
        [this, boards, left, failed, at, done](long status, const std::string& body) {
          const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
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
    if (!sent) {
      *failed = true;
      if (--*left == 0 && done) done(false, *boards);
    }
  }
}
