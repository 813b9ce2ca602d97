#pragma once
#include <cstddef>
#include <string>

#include "replay/GameReplay.h"

// What a real game never does, checked on the decoded replay before anything is played: playing
// costs in proportion to the frames, so a replay that idles for hours, or presses faster than a
// hand, is refused for the price of reading it.
struct ReplayCostLimits {
  // Game time without a move (left, right, down, drop or turn pressed while the game is not
  // paused), the game's start and end included: a game left paused or untouched. Real games move
  // every few seconds; a pause for a phone call fits well within it.
  double maxSecondsWithoutMove = 10 * 60;
  // Commands at one instant of game time: in one frame, or in frames of no ticks between.
  // Four buttons pressed and released within one long frame are eight.
  std::size_t maxCommandsAtOnce = 16;
};

// False with the reason when the replay asks for more than a real game would.
bool CheckReplayCost(const GameReplay& replay, const ReplayCostLimits& limits, std::string& why);
