#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Submissions waiting to be verified, in one line per player, on a pool of workers. The workers
// take the players in turn, and a player with a game being verified waits for it before their
// next is taken: however many one player sends, another player's game waits for at most one of
// theirs per worker. At most `capacity` wait in all.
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
  bool Push(int64_t player, Job job);
  // Refuses what waits, lets the verifications in progress finish and ends the workers.
  void Stop();
  bool stopping();
  std::size_t waiting();

 private:
  void Work();

  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unordered_map<int64_t, std::deque<Job>> lines_;
  std::deque<int64_t> turns_;          // players with a game waiting and none being verified
  std::unordered_map<int64_t, bool> running_;
  std::size_t waiting_ = 0;
  bool stopping_ = false;
  // VerifyReplay runs the game's logic, which keeps process-wide state: until it keeps none,
  // one verification at a time. Taken before a job is, so a job is only taken when it can run
  // and the players' turns stay fair. Remove it once verification shares nothing.
  std::mutex oneVerification_;
  std::vector<std::thread> workers_;
};

// Budgets of game time per hour by key (a player, a network): token buckets counted in seconds
// of play, `burst` at once, refilled at `perHour`. A rate of 0 is no limit. Bounded like the
// rate limiter: full buckets are forgotten first.
class GameTimeBudget {
 public:
  GameTimeBudget(double perHour, double burst, std::size_t maxKeys = 100000);
  // True when every key has `seconds` left, which are then taken from each.
  bool Take(const std::vector<std::string>& keys, double seconds);
  // Seconds until `seconds` more are left for every key (for Retry-After).
  int RetryAfterSeconds(double seconds) const;

 private:
  struct Bucket {
    double left;
    double last;
  };
  double perSecond_, burst_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};
