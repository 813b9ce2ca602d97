/*
 * Gives each game state a fixed name; a value outside the enum falls through to "None".
 */
#include "session/GameState.h"

const char* GameStateName(GameState state) {
  switch (state) {
    case GameState::None: return "None";
    case GameState::Ready: return "Ready";
    case GameState::Playing: return "Playing";
    case GameState::Pause: return "Pause";
    case GameState::Gameover: return "Gameover";
  }
  return "None";
}
