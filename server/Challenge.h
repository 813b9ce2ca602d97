#pragma once
#include <cstdint>
#include <string>

#include "replay/GameReplay.h"

// The daily challenge: one seed a UTC day for everyone, derived from a secret the server keeps
// (a setting, or one generated into the store), so nobody can learn a day's seed before it.
struct ChallengeRules {
  // The options every challenge game is played with (the replay must carry them).
  ReplaySettings settings{0, 1, 1, 0, 0};
  // A game begun before midnight may still come in this long after it; a day's replays are
  // published only once this is over too, so none can be copied into its own day's board.
  int64_t graceSeconds = 2 * 3600;
};

// The day's seed: the first 8 bytes of HMAC-SHA256(secret, "YYYY-MM-DD"), little-endian.
uint64_t ChallengeSeed(const std::string& secret, int64_t dayStart);
// "2027-01-03" for a day's start (Unix seconds, UTC).
std::string ChallengeDayName(int64_t dayStart);
// Whether a replay's options are the challenge's (the touch controls' choice plays no part).
bool SameChallengeSettings(const ReplaySettings& a, const ReplaySettings& b);
