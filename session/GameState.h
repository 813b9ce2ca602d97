#pragma once
#include <cstdint>

enum class GameState : int32_t {
  None = -1,     // start-up animation
  Ready = 0,     // idle screen
  Playing = 1,
  Pause = 2,
  Gameover = 3,  // reset effect running
};

const char* GameStateName(GameState state);
