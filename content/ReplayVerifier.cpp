#include "content/ReplayVerifier.h"

#include <memory>

#include "content/MainScene.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "services/AdSettings.h"
#include "session/GameManager.h"
#include "session/GameManagerProbe.h"
#include "session/GameRecorder.h"
#include "session/StoreKeys.h"

namespace {

void Apply(GameManager& game, ReplayCommand command) {
  switch (command) {
    case ReplayCommand::LeftDown: game.OnLeftButtonDown(); break;
    case ReplayCommand::LeftUp: game.OnLeftButtonUp(); break;
    case ReplayCommand::RightDown: game.OnRightButtonDown(); break;
    case ReplayCommand::RightUp: game.OnRightButtonUp(); break;
    case ReplayCommand::DownDown: game.OnDownButtonDown(); break;
    case ReplayCommand::DownUp: game.OnDownButtonUp(); break;
    case ReplayCommand::UpDown: game.OnUpButtonDown(); break;
    case ReplayCommand::Rotate: game.OnRostateButtonClick(); break;
    case ReplayCommand::PauseRestart: game.OnPauseRestartButtonClick(); break;
    // A reset that had happened would have ended the game without a replay: this one waited
    // for an ad the game went on under, and the game ended first.
    case ReplayCommand::Reset: break;
    // The options button pauses a running game under the panel; the panel itself plays no part.
    case ReplayCommand::Options:
      if (game.gameState == GameState::Playing) game.OnPauseRestartButtonClick();
      break;
    case ReplayCommand::Resume: game.Resume(); break;
    case ReplayCommand::FocusLost: game.OnApplicationFocus(false); break;
    case ReplayCommand::FocusGained: game.OnApplicationFocus(true); break;
    case ReplayCommand::kCount: break;
  }
}

// The game's world for one replay: an in-memory store holding the replay's options, the scene
// with nothing to draw, silent sound, no network and no ads.
class World {
 public:
  explicit World(const ReplaySettings& s) {
    engine::Screen::Set(720, 1280);
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    engine::Prefs& store = engine::Prefs::Current();
    store.Close();
    store.Open(":memory:");
    store.SetInt(store_keys::Level.name, s.level);
    store.SetInt(store_keys::LevelSpeed.name, s.levelSpeed);
    store.SetInt(store_keys::AutoLevelUp.name, s.autoLevelUp);
    store.SetInt(store_keys::QuickDown.name, s.quickDown);
    store.SetInt(store_keys::Gesture.name, s.gesture);
    engine::Audio::Get().Open(true);
    engine::Device::SetRecordOnly(true);
    engine::Device::OverrideReachability(false);
    AdSettings::adsEnabled = false;
    GameRecorder::Get().SetReplaying(true);
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    BuildMainScene(*scene, nullptr);
  }
  ~World() {
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    engine::Prefs::Current().Close();
    engine::Time::Reset();
    GameRecorder::Get().Abandon();
    GameRecorder::Get().SetReplaying(false);
  }
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
};

std::array<uint16_t, 20> WellOf(const GameManager& game) {
  std::array<uint16_t, 20> well{};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x)
      if (game.tileFilled[x][y]) well[y] |= static_cast<uint16_t>(1u << x);
  return well;
}

}  // namespace

ReplayVerdict VerifyReplay(const GameReplay& replay) {
  ReplayVerdict verdict;
  World world(replay.settings);
  // Up to the idle screen, with the start-up's fill effect and title done: a game started
  // during them stops them, so either way the game starts on a board with nothing else running.
  world.loop->Frame(1.0 / 60.0);
  GameManager* game = GameManager::instance();
  for (int i = 0; i < 60 * 10 && game && game->gameState != GameState::Ready; ++i) world.loop->Frame(1.0 / 60.0);
  if (!game || game->gameState != GameState::Ready) {
    verdict.why = "the game could not be brought to its idle screen";
    return verdict;
  }
  game->PrepareNextGame(replay.seed);
  world.loop->PostAction([game] { GameManagerProbe::StartFromIdle(*game); });
  engine::Time::SetClocks(replay.startTime, replay.startRealtime);

  const uint64_t total = replay.FrameCount();
  std::size_t next = 0;
  uint64_t frame = 0;
  for (const GameReplay::Run& run : replay.runs) {
    const double seconds = static_cast<double>(run.ticks) / GameReplay::kTicksPerSecond;
    for (uint32_t i = 0; i < run.frames; ++i, ++frame) {
      for (; next < replay.commands.size() && replay.commands[next].frame == frame; ++next) {
        const ReplayCommand command = replay.commands[next].command;
        world.loop->PostAction([game, command] { Apply(*game, command); });
      }
      world.loop->Frame(seconds);
      verdict.seconds += seconds;
      if (game->gameState == GameState::Gameover && frame + 1 < total) {
        verdict.frames = frame + 1;
        verdict.score = game->Score();
        verdict.well = WellOf(*game);
        verdict.why = "the game ended at frame " + std::to_string(frame) + ", before the replay's last frame " +
                      std::to_string(total - 1);
        return verdict;
      }
    }
  }
  verdict.frames = frame;
  verdict.score = game->Score();
  verdict.well = WellOf(*game);
  if (game->gameState != GameState::Gameover || !GameManagerProbe::IsGameOverFlag(*game)) {
    verdict.why = "the replayed game did not end in game over";
  } else if (verdict.score != replay.score) {
    verdict.why = "the replayed game scored " + std::to_string(verdict.score) + ", the replay claims " +
                  std::to_string(replay.score);
  } else {
    verdict.ok = true;
  }
  return verdict;
}
