/*
 * Turns each frame's real seconds into scaled and unscaled deltas and running sums, then hands the
 * real seconds to the observer. The date is separate: it comes from the provider when one is set,
 * otherwise from the system's local time.
 */
#include "engine/Time.h"

#include <ctime>

namespace engine {
namespace {
std::function<DateTime()>& NowProvider() {
  static std::function<DateTime()> provider;
  return provider;
}
std::function<void(double)>& FrameObserver() {
  static std::function<void(double)> observer;
  return observer;
}
}  // namespace

void Time::SetFrameObserver(std::function<void(double)> observer) { FrameObserver() = std::move(observer); }

DateTime Time::Now() {
  if (NowProvider()) return NowProvider()();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

void Time::SetNowProvider(std::function<DateTime()> provider) { NowProvider() = std::move(provider); }

void Time::Advance(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  // Saved before the sums move, so they hold the clocks this frame started from.
  timeBefore_ = time_;
  realtimeBefore_ = realtime_;
  unscaledDeltaTime_ = static_cast<float>(realDelta);
  // At timeScale 0.5 a 0.02 second frame gives 0.01 here, and realtime_ still gains 0.02.
  deltaTime_ = static_cast<float>(realDelta * timeScale_);
  time_ += realDelta * timeScale_;
  realtime_ += realDelta;
  realDelta_ = realDelta;
  ++frameCount_;
  if (FrameObserver()) FrameObserver()(realDelta);
}

void Time::Reset() {
  time_ = 0.0;
  realtime_ = 0.0;
  realDelta_ = 0.0;
  timeBefore_ = 0.0;
  realtimeBefore_ = 0.0;
  deltaTime_ = 0.f;
  unscaledDeltaTime_ = 0.f;
  timeScale_ = 1.f;
  frameCount_ = 0;
  targetFrameRate_ = 60;
}

}  // namespace engine
