#include "engine/Random.h"

#include <random>

namespace engine {
namespace {

std::mt19937_64& Engine() {
  static std::mt19937_64 engine{[] {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device();
  }()};
  return engine;
}

}  // namespace

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Engine());
}

float Random::Value() {
  // 24 random bits over 2^24 steps: every float in [0, 1] on that grid, both ends included.
  const auto bits = std::uniform_int_distribution<uint32_t>(0, 1u << 24)(Engine());
  return static_cast<float>(bits) / static_cast<float>(1u << 24);
}

}  // namespace engine
