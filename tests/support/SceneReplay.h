/*
 * Replays a recorded game through the full scene and reports its end state. PlayInScene stores the
 * replay's settings, builds the scene, runs it to the idle screen, starts a game on the replay's
 * seed, then runs each recorded frame at its recorded length, with SendToScene turning that
 * frame's commands into GameManager calls. The world, the recorder's replaying flag and the ads
 * switch are process-wide, so they are set before the scene exists and put back after it is gone.
 */
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "content/HeadlessWorld.h"
#include "content/MainScene.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Graphics.h"
#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "replay/GameReplay.h"
#include "services/AdSettings.h"
#include "session/GameManager.h"
#include "session/GameManagerProbe.h"
#include "session/GameRecorder.h"
#include "session/StoreKeys.h"

// A replay played by the real scene, headless, each command delivered as the input delivers it:
// how the scene ends a game, to hold beside how the rules end it.
struct SceneEnd {
  bool reachedIdle = false;
  bool gameOver = false;
  int score = 0;
  // Frames run from the start of the game until it was over or the runs were used up.
  uint64_t frames = 0;
  // One entry a row, bit x for column x: a row filled only at columns 0 and 9 is 0x201.
  std::array<uint16_t, 20> well{};
};

inline void SendToScene(GameManager& game, ReplayCommand command) {
  switch (command) {
    case ReplayCommand::LeftDown: game.OnLeftButtonDown(); break;
    case ReplayCommand::LeftUp: game.OnLeftButtonUp(); break;
    case ReplayCommand::RightDown: game.OnRightButtonDown(); break;
    case ReplayCommand::RightUp: game.OnRightButtonUp(); break;
    case ReplayCommand::DownDown: game.OnDownButtonDown(); break;
    case ReplayCommand::DownUp: game.OnDownButtonUp(); break;
    case ReplayCommand::UpDown: game.OnUpButtonDown(); break;
    case ReplayCommand::Rotate: game.OnRotateButtonClick(); break;
    case ReplayCommand::PauseRestart: game.OnPauseRestartButtonClick(); break;
    case ReplayCommand::Reset: break;  // an ad the game went on under; the game ended first
    case ReplayCommand::Options:
      // The same button also starts a game from the idle screen, so it is pressed only during
      // play.
      if (game.gameState == GameState::Playing) game.OnPauseRestartButtonClick();
      break;
    case ReplayCommand::Resume: game.Resume(); break;
    case ReplayCommand::FocusLost: game.OnApplicationFocus(false); break;
    case ReplayCommand::FocusGained: game.OnApplicationFocus(true); break;
    case ReplayCommand::kCount: break;
  }
}

inline SceneEnd PlayInScene(const GameReplay& replay) {
  SceneEnd end;
  std::unique_ptr<engine::Graphics> graphics;
  headless_world::Open();
  engine::Prefs& store = engine::Prefs::Current();
  // Stored before BuildMainScene, so that the scene starts up with the replay's settings.
  store.SetInt(store_keys::Level.name, replay.settings.level);
  store.SetInt(store_keys::LevelSpeed.name, replay.settings.levelSpeed);
  store.SetInt(store_keys::AutoLevelUp.name, replay.settings.autoLevelUp);
  store.SetInt(store_keys::QuickDown.name, replay.settings.quickDown);
  store.SetInt(store_keys::Gesture.name, replay.settings.gesture);
  engine::Device::OverrideReachability(false);
  const bool ads = AdSettings::adsEnabled;
  AdSettings::adsEnabled = false;
  GameRecorder::Get().SetReplaying(true);
  {
    // The block destroys the loop, then the scene it refers to, before the world is closed below.
    engine::Scene scene;
    engine::Engine loop(scene);
    BuildMainScene(scene, nullptr);
    loop.Frame(1.0 / 60.0);
    GameManager* game = GameManager::instance();
    for (int i = 0; i < 60 * 10 && game->gameState != GameState::Ready; ++i) loop.Frame(1.0 / 60.0);
    // If ten seconds of frames do not reach idle, nothing is played and the other results keep
    // their defaults.
    end.reachedIdle = game->gameState == GameState::Ready;
    if (end.reachedIdle) {
      game->PrepareNextGame(replay.seed);
      loop.PostAction([game] { GameManagerProbe::StartFromIdle(*game); });
      // Set after the start-up frames, which moved the clocks on, so the first game frame begins
      // at the recorded times.
      engine::Time::SetClocks(replay.startTime, replay.startRealtime);
      std::size_t next = 0;
      uint64_t frame = 0;
      for (const GameReplay::Run& run : replay.runs) {
        const double seconds = static_cast<double>(run.ticks) / GameReplay::kTicksPerSecond;
        for (uint32_t i = 0; i < run.frames && game->gameState != GameState::Gameover; ++i, ++frame) {
          // Commands must be in frame order: one whose frame has already passed would hold `next`
          // in place, and none after it would be sent. Several in one frame are queued in their
          // recorded order.
          for (; next < replay.commands.size() && replay.commands[next].frame == frame; ++next) {
            const ReplayCommand command = replay.commands[next].command;
            loop.PostAction([game, command] { SendToScene(*game, command); });
          }
          loop.Frame(seconds);
        }
      }
      end.frames = frame;
      end.gameOver = game->gameState == GameState::Gameover && GameManagerProbe::IsGameOverFlag(*game);
      end.score = game->Score();
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
          if (game->tileFilled[x][y]) end.well[static_cast<size_t>(y)] |= static_cast<uint16_t>(1u << x);
    }
  }
  GameRecorder::Get().Abandon();
  GameRecorder::Get().SetReplaying(false);
  AdSettings::adsEnabled = ads;
  headless_world::Close(graphics);
  return end;
}
