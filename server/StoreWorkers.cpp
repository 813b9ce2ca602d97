/*
 * Moves route work onto a fixed set of threads through a bounded queue. Offload wraps a route so
 * that a call to it becomes a job for Post; Work takes jobs in order and either runs them or, when
 * they waited too long, answers 503. Post refuses at once when the queue is full or Stop has
 * begun. Answers are sent with mutex_ released, so a slow one does not hold up the queue.
 */
#include "server/StoreWorkers.h"

#include <nlohmann/json.hpp>

HttpResponse StoreUnavailable(const std::string& why) {
  HttpResponse res;
  res.status = 503;
  res.body = nlohmann::json{{"code", 1}, {"error", why}}.dump();
  res.headers.emplace_back("Cache-Control", "no-store");
  res.headers.emplace_back("Retry-After", "5");
  return res;
}

StoreWorkers::StoreWorkers(int threads, std::size_t maxQueued, int maxWaitMs)
    : maxQueued_(maxQueued), maxWait_(maxWaitMs) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

StoreWorkers::~StoreWorkers() { Stop(); }

void StoreWorkers::Stop() {
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taking the whole queue leaves the workers just the jobs in hand, so the joins below wait for
    // those alone. A second Stop, as from the destructor, finds no thread left to join.
    left.swap(queue_);
  }
  wake_.notify_all();
  for (Job& job : left) job.answer(StoreUnavailable("the server is stopping"));
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

Route StoreWorkers::Offload(Route route) {
  if (route.handler) {
    auto handler = std::move(route.handler);
    route.handler = nullptr;
    // The route keeps a pointer to this object, so it must not be called once the workers are
    // destroyed.
    route.deferred = [this, handler](HttpRequest req, std::function<void(HttpResponse)> answer) {
      auto request = std::make_shared<HttpRequest>(std::move(req));
      Post([handler, request, answer] {
        HttpResponse res;
        try {
          // An exception that left the thread's function would end the process, so it becomes a
          // 500 here.
          res = handler(*request);
        } catch (...) {
          res = Router::Error(500);
        }
        answer(std::move(res));
      }, answer);
    };
  } else if (route.deferred) {
    auto deferred = std::move(route.deferred);
    route.deferred = [this, deferred](HttpRequest req, std::function<void(HttpResponse)> answer) {
      auto request = std::make_shared<HttpRequest>(std::move(req));
      Post([deferred, request, answer] { deferred(std::move(*request), answer); }, answer);
    };
  }
  return route;
}

void StoreWorkers::Post(std::function<void()> run, std::function<void(HttpResponse)> answer) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && queue_.size() < maxQueued_) {
      queue_.push_back({std::chrono::steady_clock::now(), std::move(run), std::move(answer)});
      wake_.notify_one();
      return;
    }
  }
  answer(StoreUnavailable(stopping_ ? "the server is stopping" : "too many requests waiting for the database"));
}

void StoreWorkers::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // An empty queue here means stopping, since the wait otherwise ends with a job queued.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    if (std::chrono::steady_clock::now() - job.queuedAt > maxWait_) {
      job.answer(StoreUnavailable("the database is too slow now; try again later"));
      continue;
    }
    job.run();
  }
}

void TroubleLog::Note(const std::function<void(const std::string&)>& log, const std::string& what, const std::string& why) {
  if (!log) return;
  int more = 0;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Failures at 0, 0.2, 0.5 and 1.1 s give two lines, the second with "and 2 more". A zero last_
    // means nothing was logged yet.
    if (last_ != std::chrono::steady_clock::time_point{} && now - last_ < std::chrono::seconds(1)) {
      ++quiet_;
      return;
    }
    last_ = now;
    more = quiet_;
    quiet_ = 0;
  }
  log("leaderboard: the database is unavailable (" + what + "): " + (why.empty() ? "failed" : why) + "; answered 503" +
      (more > 0 ? " (and " + std::to_string(more) + " more in the last second)" : ""));
}
