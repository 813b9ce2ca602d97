#pragma once
#include <climits>

// Score arithmetic on the 32-bit score: a sum past either limit stops at the limit instead of
// wrapping (signed overflow would be undefined). Use it wherever points are added.
inline int AddScore(int a, int b) {
  int sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT_MAX : INT_MIN;
  return sum;
}
