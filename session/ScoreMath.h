#pragma once
#include "rules/Scoring.h"

// Score arithmetic on the 32-bit score: a sum past either limit stops at the limit instead of
// wrapping. Use it wherever points are added.
inline int AddScore(int a, int b) { return rules::AddScore(a, b); }
