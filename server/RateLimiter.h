#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/SharedLimits.h"

// Token buckets by key (an address, a player): `burst` at once, refilled at `perMinute`. Memory
// stays bounded: past `maxKeys` the full buckets (nobody waiting on them) are forgotten, and if
// that is not enough, all of them.
class RateLimiter {
 public:
  RateLimiter(double perMinute, double burst, std::size_t maxKeys = 100000)
      : perSecond_(perMinute / 60.0), burst_(burst), maxKeys_(maxKeys) {}

  // From now on the buckets are kept in `shared` under "<name>:<key>" (all processes); while it
  // cannot be asked, in this process as before.
  void Share(SharedLimits* shared, std::string name) {
    shared_ = shared;
    name_ = std::move(name);
  }

  // True when `key` may go on now (and takes one token); a rate of 0 never limits.
  bool Allow(const std::string& key) {
    if (perSecond_ <= 0) return true;
    if (shared_)
      if (const auto taken = shared_->TakeToken(name_ + ":" + key, perSecond_, burst_)) return *taken;
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= maxKeys_ && !buckets_.count(key)) Prune(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
      b.tokens = std::min(burst_, b.tokens + (now - b.last) * perSecond_);
      b.last = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
  }
  // Seconds until one more token, rounded up (for Retry-After).
  int RetryAfterSeconds() const { return perSecond_ > 0 ? static_cast<int>(1.0 / perSecond_) + 1 : 1; }

 private:
  struct Bucket {
    double tokens;
    double last;
  };
  void Prune(double now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      if (it->second.tokens + (now - it->second.last) * perSecond_ >= burst_) it = buckets_.erase(it);
      else ++it;
    }
    if (buckets_.size() >= maxKeys_) buckets_.clear();
  }

  double perSecond_;
  double burst_;
  SharedLimits* shared_ = nullptr;
  std::string name_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};
