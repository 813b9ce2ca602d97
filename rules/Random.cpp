/*
 * Range and Value both draw through Below, which throws away words that would favour some results,
 * so one call may use up several engine words.
 */
#include "rules/Random.h"

namespace rules {

uint64_t RandomStream::Below(uint64_t span) {
  // Span must not be 0. For span 7 the remainder is 1, so the top two words are redrawn.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;  // a whole number of spans
  uint64_t word = engine_();
  while (word >= limit) word = engine_();
  return word % span;
}

int RandomStream::Range(int minInclusive, int maxExclusive) {
  // An empty range uses no engine word.
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint64_t span = static_cast<uint64_t>(int64_t{maxExclusive} - int64_t{minInclusive});
  return static_cast<int>(int64_t{minInclusive} + static_cast<int64_t>(Below(span)));
}

float RandomStream::Value() {
  const auto bits = static_cast<uint32_t>(Below((uint64_t{1} << 24) + 1));
  return static_cast<float>(bits) / static_cast<float>(1u << 24);
}

}  // namespace rules
