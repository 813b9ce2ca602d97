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
#include "replay/ReplayCost.h"
#include "server/StoreWorkers.h"
#include "server/Challenge.h"
#include "server/VerifyQueue.h"

// What the leaderboard holds against abuse. A rate of 0 is no limit.
struct LeaderboardLimits {
  double createsPerHourPerAddress = 10, createBurst = 5;
  double submitsPerMinutePerPlayer = 10, submitBurst = 10;
  double submitsPerMinutePerAddress = 60, submitAddressBurst = 30;
  double readsPerMinutePerAddress = 1200, readBurst = 600;
  std::size_t verifyQueue = 32;  // submissions waiting for the verifier; beyond, 503
  std::size_t maxReplayBytes = 64 * 1024;
  // Every request that carries a token, counted before the token is looked up.
  // As many as board reads (the game reads its boards with its token), far below guessing.
  double tokenChecksPerMinutePerAddress = 1200, tokenCheckBurst = 600;
  // Tickets: a player gets a few at once (the game keeps three for offline play), each valid a
  // week; a new one beyond `openTickets` unused ends the oldest.
  double ticketsPerHourPerPlayer = 60, ticketBurst = 12;
  int openTickets = 5;
  int64_t ticketSeconds = 7 * 86400;
  // A game may last this much longer than its ticket is old: the issue time is in whole seconds
  // and the first frame comes within one. (Load tests of bots faster than the clock raise it.)
  double ticketClockSlackSeconds = 2;
  // Verified game time an hour, in hours; the bursts hold the longest replay (two hours).
  double gameHoursPerHourPerPlayer = 3, gameHoursBurstPerPlayer = 4;
  double gameHoursPerHourPerNetwork = 24, gameHoursBurstPerNetwork = 24;
  int verifyWorkers = 0;  // 0: one per core
  ReplayCostLimits cost;
  ChallengeRules challenge;
  // The daily challenge's secret; empty: one generated into the store at first use (kept there
  // for every process). Never logged.
  std::string challengeSecret;
};

// The leaderboard's routes over a store:
//   POST /v1/players      {"name"}         -> 201 {"id","name","token"} (only the token's hash is kept)
//   GET  /v1/me           (bearer)         -> {"id","name"}
//   PUT  /v1/me/name      (bearer) {"name"} -> {"id","name"}
//   POST /v1/games        (bearer)          -> 201 {"ticket","seed","issued","expires"}: the next game
//   POST /v1/scores       (bearer) {"replay": Base64, "ticket"} -> {"score","frames","ranks":{"day","week","all"}}
//                                            or 422 with the reason the replay was refused, 409 for
//                                            a ticket already used
//   GET  /v1/boards/all|week|day ?top=N&around=ID&radius=R (bearer optional: "me"); rows carry "game"
//   GET  /v1/games/{id}   -> {"id","player":{"id","name"},"score","frames","played_at","date","challenge","replay"}
//                            for a ranked game whose replay is kept; a challenge game's only once
//                            its day is over (and its grace), 404 otherwise
//   GET  /v1/challenge    -> {"day","starts","ends","seed","settings"}: today's (UTC), the same for all
//   POST /v1/games        (bearer) {"challenge": true} -> a ticket for today's challenge, on its seed
//   GET  /v1/boards/challenge ?top=N&day=YYYY-MM-DD (bearer optional: "me"): a day's challenge board
//   GET  /v1/challenge/ghost -> {"day","game","name","score","steps":[[frame, score], ...]}: the
//                            score of today's leader through their game, without its moves
// Submissions are verified on a pool of workers, each network's and player's in a line of its own taken in
// turn (server/VerifyQueue.h), in a bounded queue, while the event loops go on serving.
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
  // Answers what waits with 503 and ends the workers; the routes answer 503 from then on.
  void Stop();

  // A name as server/PlayerNames.h takes it. False with the reason.
  static bool CheckName(const std::string& name, std::string& why);
  // Where the boards begin for `now` (Unix seconds, UTC): the day at midnight, the week on Monday.
  static int64_t DayStart(int64_t now);
  static int64_t WeekStart(int64_t now);
  // Replaces the clock (Unix seconds) the daily challenge goes by: for tests.
  void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

 private:
  struct Submission {
    GameReplay replay;
    int64_t playerId;
    std::string hash;
    std::string ticket;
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
  // Whether a game on a challenge ticket of `day` may rank there: its day still takes games and it
  // was played with the challenge's options. False with the reason.
  bool CheckChallengeGame(const GameReplay& replay, int64_t day, std::string& why) const;
  // When a challenge day's replays are published.
  int64_t PublishedAt(int64_t day) const { return day + 86400 + limits_.challenge.graceSeconds; }
  int64_t Now() const;
  void Finish(Submission& job);
  HttpResponse IssueTicket(const HttpRequest& req);
  // The status and reason that refuse a replay its ticket does not admit (503: the store failed,
  // with what it was doing); nothing when it does.
  // A challenge ticket's day comes out in `challengeDay`.
  std::optional<std::pair<int, std::string>> CheckTicket(const std::string& id, int64_t playerId, const GameReplay& replay,
                                                         std::optional<int64_t>& challengeDay);
  void AddNameKeys();
  std::optional<PlayerRow> Bearer(const HttpRequest& req, HttpResponse& refusal);
  bool ReadLimited(const HttpRequest& req, HttpResponse& refusal);
  // 503 for a store call that failed on the database, logged (at most once a second).
  HttpResponse Unavailable(const std::string& what);

  std::unique_ptr<LeaderboardStore> store_;
  LeaderboardLimits limits_;
  LogSink log_;
  Verify verify_;
  RateLimiter creates_, submitsByPlayer_, submitsByAddress_, reads_, tokenChecks_, tickets_;
  GameTimeBudget playerTime_, networkTime_;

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

  VerifyQueue queue_;
};
