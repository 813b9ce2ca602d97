#include "services/AdSdk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/Screen.h"
#include "engine/Time.h"
#include "services/HouseAdSdk.h"

namespace {
AdSdk*& Override() {
  static AdSdk* sdk = nullptr;
  return sdk;
}
}  // namespace

void AdEvent::Invoke(const AdEventArgs& args) const {
  if (handlers_.empty()) return;
  // A handler may free the ad that owns this list, so run from a copy.
  std::vector<Handler> handlers = handlers_;
  for (const Handler& handler : handlers) handler(args);
}

AdSize AdSize::CurrentOrientationAnchoredAdaptiveBanner(int width) {
  AdSize size;
  size.width = width == FullWidth ? engine::Screen::width() : std::max(1, width);
  // Phone banners are laid out on a 360-unit-wide screen: at least 50 units high, at most 90,
  // growing with the width, and never more than 15% of the screen's height.
  const float density = std::max(1.f, static_cast<float>(engine::Screen::width()) / 360.f);
  float height = static_cast<float>(size.width) * 50.f / 320.f;
  height = std::clamp(height, 50.f * density, 90.f * density);
  height = std::min(height, 0.15f * static_cast<float>(engine::Screen::height()));
  size.height = std::max(1, static_cast<int>(std::lround(height)));
  return size;
}

void AdEventQueue::Post(std::weak_ptr<const void> target, double dueRealtime, std::function<void()> fire) {
  pending_.push_back(Entry{std::move(target), dueRealtime, std::move(fire)});
}

void AdEventQueue::Pump(double now) {
  if (pending_.empty() || !running_.empty()) return;  // nothing to do, or called from inside an event
  size_t kept = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].due <= now) {
      running_.push_back(std::move(pending_[i]));
    } else {
      if (kept != i) pending_[kept] = std::move(pending_[i]);
      ++kept;
    }
  }
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(kept), pending_.end());
  // Checked one by one: an earlier event's handler may have destroyed a later event's ad.
  for (size_t i = 0; i < running_.size(); ++i)
    if (!running_[i].target.expired()) running_[i].fire();
  running_.clear();
}

void AdSdk::Pump() { events_.Pump(engine::Time::realtimeSinceStartup()); }

AdSdk& AdSdk::Current() {
  static HouseAdSdk house;
  AdSdk* chosen = Override();
  return chosen ? *chosen : house;
}

void AdSdk::SetCurrent(AdSdk* sdk) { Override() = sdk; }
