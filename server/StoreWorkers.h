#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Router.h"

// Threads of their own for the routes that wait on the database, so the event loops go on
// answering what needs none (GET /stackwell, /healthz) however slow the database is. The queue is
// bounded, and a request that waited in it longer than `maxWaitMs` is answered 503 without
// touching the database: under a hung database the answers stay within a second or two.
class StoreWorkers {
 public:
  StoreWorkers(int threads, std::size_t maxQueued, int maxWaitMs);
  ~StoreWorkers();
  StoreWorkers(const StoreWorkers&) = delete;
  StoreWorkers& operator=(const StoreWorkers&) = delete;

  // The same route, run here: a handler's answer is sent from the worker; a deferred route is
  // started from the worker (it answers when it will).
  Route Offload(Route route);
  // Answers what waits with 503 and ends the threads; later requests are 503 at once.
  void Stop();

 private:
  struct Job {
    std::chrono::steady_clock::time_point queuedAt;
    std::function<void()> run;
    std::function<void(HttpResponse)> answer;
  };
  void Post(std::function<void()> run, std::function<void(HttpResponse)> answer);
  void Work();

  std::size_t maxQueued_;
  std::chrono::milliseconds maxWait_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The answer while the database cannot be used: 503 with Retry-After, so a client keeps what it
// holds (its sign-in, its queued games) and tries again later.
HttpResponse StoreUnavailable(const std::string& why = "the leaderboard's database is unavailable; try again later");

// One log line for database trouble, at most once a second (a hung database fails every request;
// the log says it once, with how many more failed since).
class TroubleLog {
 public:
  void Note(const std::function<void(const std::string&)>& log, const std::string& what, const std::string& why);

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
  int quiet_ = 0;
};
