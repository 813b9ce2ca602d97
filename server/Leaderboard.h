#pragma once
#include <condition_variable>
#include <cstdint>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <vector>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/LeaderboardStore.h"
#include "server/RateLimiter.h"
#include "server/Router.h"
#include "replay/GameReplay.h"
#include "server/StoreWorkers.h"
#include "server/Challenge.h"

// What the leaderboard holds against abuse. A rate of 0 is no limit.
struct LeaderboardLimits {
  double createsPerHourPerAddress = 10, createBurst = 5;
  double submitsPerMinutePerPlayer = 10, submitBurst = 10;
  double submitsPerMinutePerAddress = 60, submitAddressBurst = 30;
  double readsPerMinutePerAddress = 1200, readBurst = 600;
  std::size_t verifyQueue = 32;  // submissions waiting for the verifier; beyond, 503
  std::size_t maxReplayBytes = 64 * 1024;
  ChallengeRules challenge;
  // The daily challenge's secret; empty: one generated into the store at first use (kept there
  // for every process). Never logged.
  std::string challengeSecret;
};

// The leaderboard's routes over a store:
//   POST /v1/players      {"name"}         -> 201 {"id","name","token"} (only the token's hash is kept)
//   GET  /v1/me           (bearer)         -> {"id","name"}
//   PUT  /v1/me/name      (bearer) {"name"} -> {"id","name"}
//   POST /v1/scores       (bearer) {"replay": Base64} -> {"score","frames","ranks":{"day","week","all"}}
//                                            or 422 with the reason the replay was refused
//   GET  /v1/boards/all|week|day ?top=N&around=ID&radius=R (bearer optional: "me"); rows carry "game"
//   GET  /v1/games/{id}   -> {"id","player":{"id","name"},"score","frames","played_at","date","challenge","replay"}
//                            for a ranked game whose replay is kept; a challenge game's only once
//                            its day is over (and its grace), 404 otherwise
//   GET  /v1/challenge    -> {"day","starts","ends","seed","settings"}: today's (UTC), the same for all
//   GET  /v1/boards/challenge ?top=N&day=YYYY-MM-DD (bearer optional: "me"): a day's challenge board
//   GET  /v1/challenge/ghost -> {"day","game","name","score","steps":[[frame, score], ...]}: the
//                            score of today's leader through their game, without its moves
// Submissions are verified one at a time on a worker of their own (the game's logic is one per
// process), in a bounded queue, while the event loops go on serving.
class Leaderboard {
 public:
  using LogSink = std::function<void(const std::string&)>;
  // Replays one game; replaceable for tests of the queue.
  using Verify = std::function<bool(const GameReplay&, int64_t& frames, std::string& why)>;

  Leaderboard(std::unique_ptr<LeaderboardStore> store, LeaderboardLimits limits, LogSink log, Verify verify = nullptr);
  ~Leaderboard();
  Leaderboard(const Leaderboard&) = delete;
  Leaderboard& operator=(const Leaderboard&) = delete;

  // With workers, the routes that read or write the store run there, off the event loops.
  void AddRoutes(Router& router, StoreWorkers* workers = nullptr);
  // The store answers and its schema is this server's; false with the reason.
  bool Ready(std::string& why);
  // Answers what waits with 503 and ends the worker; the routes answer 503 from then on.
  void Stop();

  // Names of 1 to 16 characters of any script, no control or direction-override characters,
  // not only blanks, valid UTF-8. False with the reason.
  static bool CheckName(const std::string& name, std::string& why);
  // Where the boards begin for `now` (Unix seconds, UTC): the day at midnight, the week on Monday.
  static int64_t DayStart(int64_t now);
  static int64_t WeekStart(int64_t now);
  // Replaces the clock (Unix seconds) the daily challenge goes by: for tests.
  void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

 private:
  struct Job {
    GameReplay replay;
    int64_t playerId;
    std::string hash;
    std::string address;
    std::function<void(HttpResponse)> answer;
    std::string wire;                    // the replay as submitted (Base64), kept with the score
    std::optional<int64_t> challengeDay;  // a daily challenge's game: its day's start
  };

  HttpResponse CreatePlayer(const HttpRequest& req);
  HttpResponse Me(const HttpRequest& req);
  HttpResponse RenamePlayer(const HttpRequest& req);
  void Submit(HttpRequest req, std::function<void(HttpResponse)> answer);
  HttpResponse Board(const HttpRequest& req, const std::string& board);
  HttpResponse Game(const HttpRequest& req);
  HttpResponse Challenge(const HttpRequest& req);
  HttpResponse ChallengeBoard(const HttpRequest& req);
  HttpResponse Ghost(const HttpRequest& req);
  // The challenge's secret, from the settings or the store; nothing when the store fails.
  std::optional<std::string> ChallengeSecret();
  // Whether a replay is a daily challenge's game (its seed is a day's still open at `now`): that
  // day's start; a refusal when its options are not the challenge's.
  std::optional<int64_t> ChallengeDayOf(const GameReplay& replay, int64_t now, std::string& why, bool& failed);
  // When a challenge day's replays are published.
  int64_t PublishedAt(int64_t day) const { return day + 86400 + limits_.challenge.graceSeconds; }
  int64_t Now() const;
  void Work();
  void Finish(Job& job);
  std::optional<PlayerRow> Bearer(const HttpRequest& req, HttpResponse& refusal);
  bool ReadLimited(const HttpRequest& req, HttpResponse& refusal);
  // 503 for a store call that failed on the database, logged (at most once a second).
  HttpResponse Unavailable(const std::string& what);

  std::unique_ptr<LeaderboardStore> store_;
  LeaderboardLimits limits_;
  LogSink log_;
  Verify verify_;
  RateLimiter creates_, submitsByPlayer_, submitsByAddress_, reads_;

  // The top of each board, kept for a second: most reads are of the same few rows. Each server
  // process keeps its own, so a score shows everywhere within that second.
  struct CachedTop {
    int64_t since = -1;
    int64_t top = 0;
    std::chrono::steady_clock::time_point at;
    std::vector<BoardRow> rows;
  };
  std::optional<std::vector<BoardRow>> Top(const std::string& board, int64_t since, int64_t top);
  std::mutex cacheMutex_;
  std::map<std::string, CachedTop> cache_;
  TroubleLog trouble_;
  std::function<int64_t()> clock_ = [] {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
  };
  std::mutex secretMutex_;
  std::string secret_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread worker_;
};
