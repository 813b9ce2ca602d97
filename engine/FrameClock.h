#pragma once
#include <cmath>

namespace engine {

// Turns a loop's measured frame times into whole ticks of 1/240 s, carrying the rest to the next
// frame so no time is lost: the game then runs on sums a replay can hold exactly (60, 120 and
// 240 Hz frames are whole ticks), and a game played in the window plays the same on a server.
class FrameClock {
 public:
  static constexpr int kTicksPerSecond = 240;
  static constexpr double kMaxSeconds = 0.25;  // a long stall must not fast-forward the game

  double Step(double measuredSeconds) {
    if (!(measuredSeconds > 0)) measuredSeconds = 0;
    carry_ += measuredSeconds > kMaxSeconds ? kMaxSeconds : measuredSeconds;
    double ticks = std::floor(carry_ * kTicksPerSecond + 1e-9);
    if (ticks > kMaxSeconds * kTicksPerSecond) ticks = kMaxSeconds * kTicksPerSecond;
    carry_ -= ticks / kTicksPerSecond;
    if (carry_ < 0) carry_ = 0;
    if (carry_ > kMaxSeconds) carry_ = kMaxSeconds;
    return ticks / kTicksPerSecond;
  }

 private:
  double carry_ = 0.0;
};

}  // namespace engine
