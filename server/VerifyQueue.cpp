/*
 * Runs jobs on worker threads with fair turns, and meters game time in token buckets. Push files a
 * job under its network and player; Work takes one from the network at the front of turns_, runs
 * it unlocked, then puts that network at the back if more waits. Stop refuses what is left and
 * joins the threads. GameTimeBudget charges the shared buckets first and falls back to its own map
 * when they cannot be asked.
 */
#include "server/VerifyQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

VerifyQueue::VerifyQueue(std::size_t capacity, int workers) : capacity_(capacity) {
  // At least one thread starts, even for a count of 0. workers_ is the last member declared, so
  // the mutex, the condition variable and the maps exist before a thread uses them.
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

VerifyQueue::~VerifyQueue() { Stop(); }

bool VerifyQueue::Push(const std::string& network, int64_t player, Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || waiting_ >= capacity_) return false;
    Network& n = networks_[network];
    // A network is in turns_ at most once: if it has jobs waiting it is already listed, and if it
    // is running Work lists it again afterwards.
    if (n.waiting == 0 && !n.running) turns_.push_back(network);
    std::deque<Job>& line = n.lines[player];
    if (line.empty()) n.players.push_back(player);
    line.push_back(std::move(job));
    ++n.waiting;
    ++waiting_;
  }
  wake_.notify_one();
  return true;
}

bool VerifyQueue::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

std::size_t VerifyQueue::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void VerifyQueue::Stop() {
  // The jobs are moved out under the lock and refused after it is released, so a refuse callback
  // may call back into the queue.
  std::vector<Job> left;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
    for (auto& [key, n] : networks_)
      for (auto& [player, line] : n.lines)
        for (Job& job : line) left.push_back(std::move(job));
    networks_.clear();
    turns_.clear();
    waiting_ = 0;
  }
  wake_.notify_all();
  for (Job& job : left)
    if (job.refuse) job.refuse();
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  // With workers_ empty, a later Stop, such as the destructor's, returns at once.
  std::lock_guard lock(mutex_);
  workers_.clear();
}

void VerifyQueue::Work() {
  for (;;) {
    Job job;
    std::string network;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !turns_.empty(); });
      if (stopping_) return;
      network = turns_.front();
      turns_.pop_front();
      Network& n = networks_[network];
      const int64_t player = n.players.front();
      n.players.pop_front();
      std::deque<Job>& line = n.lines[player];
      job = std::move(line.front());
      line.pop_front();
      if (line.empty()) n.lines.erase(player);
      else n.players.push_back(player);  // their next, after the network's other players
      --n.waiting;
      --waiting_;
      // Keeps Push from listing the network while its job runs unlocked.
      n.running = true;
    }
    job.run();
    {
      std::lock_guard lock(mutex_);
      auto it = networks_.find(network);
      // Stop may have cleared the map during the run.
      if (it != networks_.end()) {
        it->second.running = false;
        if (it->second.waiting == 0) networks_.erase(it);
        else turns_.push_back(network);  // its next, after the other networks
      }
    }
    wake_.notify_one();
  }
}

namespace {
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

GameTimeBudget::GameTimeBudget(double perHour, double burst, std::size_t maxKeys)
    : perSecond_(perHour / 3600.0), burst_(burst), maxKeys_(maxKeys) {}

bool GameTimeBudget::Take(const std::vector<std::string>& keys, double seconds) {
  if (perSecond_ <= 0) return true;
  if (shared_) {
    std::vector<std::string> taken;
    bool asked = true;
    for (const std::string& key : keys) {
      // An empty result means the shared store could not be asked; a false one inside means the
      // key lacks the time.
      const auto ok = shared_->TakeToken(name_ + ":" + key, perSecond_, burst_, seconds);
      if (!ok) {
        asked = false;
        break;
      }
      if (!*ok) {
        for (const std::string& k : taken) shared_->GiveTokens(name_ + ":" + k, perSecond_, burst_, seconds);
        return false;
      }
      taken.push_back(key);
    }
    if (asked) return true;
    // Undo the partial charge before charging locally.
    for (const std::string& k : taken) shared_->GiveTokens(name_ + ":" + k, perSecond_, burst_, seconds);
  }
  return TakeHere(keys, seconds);
}

bool GameTimeBudget::TakeHere(const std::vector<std::string>& keys, double seconds) {
  const double now = Now();
  std::lock_guard lock(mutex_);
  if (buckets_.size() + keys.size() > maxKeys_) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      // A bucket that would be full by now equals a new one, so dropping it changes nothing.
      if (it->second.left + (now - it->second.last) * perSecond_ >= burst_) it = buckets_.erase(it);
      else ++it;
    }
    if (buckets_.size() + keys.size() > maxKeys_) buckets_.clear();
  }
  // Pointers to unordered_map elements survive rehashing. Nothing is deducted until every key has
  // passed.
  std::vector<Bucket*> chosen;
  for (const std::string& key : keys) {
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
      b.left = std::min(burst_, b.left + (now - b.last) * perSecond_);
      b.last = now;
    }
    if (b.left < seconds) return false;
    chosen.push_back(&b);
  }
  for (Bucket* b : chosen) b->left -= seconds;
  return true;
}

void GameTimeBudget::Give(const std::vector<std::string>& keys, double seconds) {
  if (perSecond_ <= 0) return;
  // Given back where it was taken: to the shared bucket when it can be asked (a bucket this
  // process kept meanwhile is found below, or not at all).
  if (shared_) {
    bool given = true;
    // The call stands before && so that each key is tried even after one fails.
    for (const std::string& key : keys) given = shared_->GiveTokens(name_ + ":" + key, perSecond_, burst_, seconds) && given;
    if (given) return;
  }
  std::lock_guard lock(mutex_);
  for (const std::string& key : keys)
    if (auto it = buckets_.find(key); it != buckets_.end()) it->second.left = std::min(burst_, it->second.left + seconds);
}

int GameTimeBudget::RetryAfterSeconds(double seconds) const {
  if (perSecond_ <= 0) return 1;
  // Assumes an empty bucket: at 1800 per hour (0.5 a second), 90 seconds with a burst of 600 gives
  // 180 + 1 = 181.
  return static_cast<int>(std::ceil(std::min(seconds, burst_) / perSecond_)) + 1;
}
