#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The platform's shared uniform random generator. Seeded from the OS unless Seed was called
// first; the replay runner seeds it, the game never does (each game draws from a RandomStream of
// its own, seeded with a NewSeed from here, so a seeded run still plays the same games).
class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform in [0, 1].
  static float Value();
  // A fresh 64-bit seed from the shared generator (a seeded run draws the same ones).
  static uint64_t NewSeed();
};

// A generator of its own, seeded by its owner: a game draws its pieces from one seeded at the
// game's start, so the seed alone brings the same game back. Same draws as Random, on any
// standard library.
class RandomStream {
 public:
  explicit RandomStream(uint64_t seed = 0) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  int Range(int minInclusive, int maxExclusive);
  float Value();

 private:
  std::mt19937_64 engine_;
};

}  // namespace engine
