#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/SharedLimits.h"

// Submissions waiting to be verified, on a pool of workers: one line per network (an IPv4
// address, an IPv6 /64) and in it one per player, networks taken in turn and their players in
// turn. A network with a game being verified waits for it before its next is taken: however
// many one client sends, from however many accounts, another's game waits for at most one of
// theirs per worker. The workers verify at once (verification shares nothing). At most
// `capacity` wait in all.
class VerifyQueue {
 public:
  struct Job {
    std::function<void()> run;     // verifies and answers
    std::function<void()> refuse;  // answers that the server stops
  };

  VerifyQueue(std::size_t capacity, int workers);
  ~VerifyQueue();
  VerifyQueue(const VerifyQueue&) = delete;
  VerifyQueue& operator=(const VerifyQueue&) = delete;

  // False (and the job is not kept) when the queue is full or stopping.
  bool Push(const std::string& network, int64_t player, Job job);
  // Refuses what waits, lets the verifications in progress finish and ends the workers.
  void Stop();
  bool stopping();
  std::size_t waiting();

 private:
  void Work();

  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  struct Network {
    std::deque<int64_t> players;  // with a game waiting, in turn
    std::unordered_map<int64_t, std::deque<Job>> lines;
    std::size_t waiting = 0;
    bool running = false;
  };
  std::unordered_map<std::string, Network> networks_;
  std::deque<std::string> turns_;  // networks with a game waiting and none being verified
  std::size_t waiting_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Budgets of game time per hour by key (a player, a network): token buckets counted in seconds
// of play, `burst` at once, refilled at `perHour`. A rate of 0 is no limit. Bounded like the
// rate limiter: full buckets are forgotten first.
class GameTimeBudget {
 public:
  GameTimeBudget(double perHour, double burst, std::size_t maxKeys = 100000);
  // From now on the buckets are kept in `shared` under "<name>:<key>" (all processes); while it
  // cannot be asked, in this process as before (like RateLimiter::Share).
  void Share(SharedLimits* shared, std::string name) {
    shared_ = shared;
    name_ = std::move(name);
  }
  // True when every key has `seconds` left, which are then taken from each.
  bool Take(const std::vector<std::string>& keys, double seconds);
  // Gives back what Take took, for a game that was not verified after all.
  void Give(const std::vector<std::string>& keys, double seconds);
  // Seconds until `seconds` more are left for every key (for Retry-After).
  int RetryAfterSeconds(double seconds) const;

 private:
  struct Bucket {
    double left;
    double last;
  };
  bool TakeHere(const std::vector<std::string>& keys, double seconds);
  double perSecond_, burst_;
  SharedLimits* shared_ = nullptr;
  std::string name_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};
