#pragma once
#include <cstdint>
#include <random>

namespace rules {

// The game's own generator: a 64-bit Mersenne Twister, whose raw words the C++ standard fixes,
// turned into ranges by rejection, so every standard library draws the same pieces from a seed.
class RandomStream {
 public:
  explicit RandomStream(uint64_t seed = 0) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform on a grid of 2^24 steps over [0, 1], both ends included.
  float Value();

 private:
  uint64_t Below(uint64_t span);
  std::mt19937_64 engine_;
};

}  // namespace rules
