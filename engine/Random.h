#pragma once

#include <cstdint>

namespace engine {

// The platform's shared uniform random generator. Seeded from the OS unless Seed was called
// first; the replay runner seeds it, the game never does.
class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform in [0, 1].
  static float Value();
};

}  // namespace engine
