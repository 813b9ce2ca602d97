#pragma once
#include <array>
#include <climits>
#include <cstddef>

namespace rules {

inline constexpr int kMaxSpeedLevel = 20;
inline constexpr int kMaxStartLevel = 20;

// Points for the rows one landing completes: 10, 100, 300, 700, 1500; 0 beyond four.
inline int PointsForRows(std::size_t rows) {
  constexpr int kPoints[] = {10, 100, 300, 700, 1500};
  return rows < std::size(kPoints) ? kPoints[rows] : 0;
}

// Sums on the 32-bit score stop at its limits instead of wrapping.
inline int AddScore(int a, int b) {
  int sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT_MAX : INT_MIN;
  return sum;
}

// Seconds per row by speed level 1..20, as 32-bit floats; out-of-range levels are clamped.
float SecondsPerRow(int speedLevel);
inline int ClampSpeedLevel(int speedLevel) {
  return speedLevel < 1 ? 1 : speedLevel > kMaxSpeedLevel ? kMaxSpeedLevel : speedLevel;
}
// Points of play that raise the speed by one level, at this speed level.
inline int PointsToNextSpeed(int speedLevel) { return speedLevel * 1000 + 2000; }

// The automatic rise of speed: points gathered toward the next level and how many it takes.
struct SpeedProgress {
  int toNext = 0;
  int toward = 0;
};
// Adds a landing's points; when they complete the level the speed level rises by one (at most
// 20) and true is returned. One rise per landing: a surplus beyond the next threshold completes
// it at a later landing.
inline bool AddTowardNextSpeed(SpeedProgress& progress, int& speedLevel, int points) {
  progress.toward = AddScore(progress.toward, points);
  if (progress.toward < progress.toNext) return false;
  speedLevel = ClampSpeedLevel(speedLevel + 1);
  progress.toward -= progress.toNext;
  progress.toNext = PointsToNextSpeed(speedLevel);
  return true;
}

// Pre-filled rows for a start level: the level itself up to 10, then one more row every two
// levels, at most 15.
int PrefilledRows(int startLevel);
// Empty cells in a pre-filled row, from a draw r in 1..99.
int HolesForDraw(int r);

}  // namespace rules
