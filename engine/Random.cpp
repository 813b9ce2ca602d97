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

// Uniform in [0, span) by rejection, from the engine's raw 64-bit words, whose sequence the
// standard fixes. The standard library's distributions are not fixed: libstdc++ and libc++
// draw different numbers from the same seed, and a replay must play the same game on both.
uint64_t Below(std::mt19937_64& engine, uint64_t span) {
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;  // a whole number of spans
  uint64_t word = engine();
  while (word >= limit) word = engine();
  return word % span;
}

int RangeOf(std::mt19937_64& engine, int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint64_t span = static_cast<uint64_t>(int64_t{maxExclusive} - int64_t{minInclusive});
  return static_cast<int>(int64_t{minInclusive} + static_cast<int64_t>(Below(engine, span)));
}

float ValueOf(std::mt19937_64& engine) {
  // 24 random bits over 2^24 steps: every float in [0, 1] on that grid, both ends included.
  const auto bits = static_cast<uint32_t>(Below(engine, (uint64_t{1} << 24) + 1));
  return static_cast<float>(bits) / static_cast<float>(1u << 24);
}

}  // namespace

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) { return RangeOf(Engine(), minInclusive, maxExclusive); }
float Random::Value() { return ValueOf(Engine()); }
uint64_t Random::NewSeed() { return Engine()(); }

int RandomStream::Range(int minInclusive, int maxExclusive) { return RangeOf(engine_, minInclusive, maxExclusive); }
float RandomStream::Value() { return ValueOf(engine_); }

}  // namespace engine
