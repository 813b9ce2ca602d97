#pragma once
#include <optional>

#include "board/BaseTile.h"
#include "engine/Random.h"
#include "session/GameRecorder.h"
#include "support/GameFixture.h"

// Plays a whole game through the controller's commands, each issued in a frame as the input
// would issue it: every new piece is sent a few columns aside and sometimes turned.
class BotGame : public GameFixture {
 protected:
  void Command(void (GameManager::*command)()) {
    GameManager* g = &gm();
    loop->PostAction([g, command] { (g->*command)(); });
  }
  // Plays until game over or `maxFrames`; the recorded replay, if any.
  std::optional<GameReplay> Play(uint64_t seed, int speed, int maxFrames = 60 * 60 * 30) {
    engine::Random::Seed(seed);
    engine::Prefs::Current().SetInt("LevelSpeed", speed);
    StartToReady();
    Command(&GameManager::OnPauseRestartButtonClick);
    Step(1);
    BaseTile* last = nullptr;
    int pieces = 0, pending = 0;
    for (int f = 0; f < maxFrames && gm().gameState != GameState::Gameover; ++f) {
      BaseTile* now = gm().currentTile.get();
      if (now && now != last) {
        last = now;
        ++pieces;
        pending = (pieces * 3) % 10 - 4;  // -4..5 columns, every column in turn
        if (pieces % 3 == 0) Command(&GameManager::OnRotateButtonClick);
      } else if (pending < 0) {
        Command(&GameManager::OnLeftButtonDown);
        Command(&GameManager::OnLeftButtonUp);
        ++pending;
      } else if (pending > 0) {
        Command(&GameManager::OnRightButtonDown);
        Command(&GameManager::OnRightButtonUp);
        --pending;
      }
      Step(1);
    }
    return GameRecorder::Get().last();
  }
};
