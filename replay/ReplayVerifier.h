#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/GameReplay.h"

// Plays a replay through the game's rules alone, as the game would have played it, and says
// whether it ends in game over with the score it claims. Holds nothing between calls: any
// number of threads may verify at once.
struct ReplayVerdict {
  bool ok = false;
  std::string why;       // the reason when not ok
  int score = 0;         // what the replayed game reached
  uint64_t frames = 0;   // frames played
  double seconds = 0.0;  // game time
  // The well as the game ended: rows 0 (floor) to 19, bit x set for a filled column x.
  std::array<uint16_t, 20> well{};
};

ReplayVerdict VerifyReplay(const GameReplay& replay);

// The score through a game: each frame whose end brought points, with the score after it
// (frame 0 is the game's first). What a racer sees of another's game without its moves.
struct ScoreStep {
  uint64_t frame = 0;
  int score = 0;
};
std::vector<ScoreStep> ReplayScoreSteps(const GameReplay& replay);
