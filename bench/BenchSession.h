#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/BaseTile.h"
#include "board/Location.h"
#include "board/SaveTile.h"
#include "content/HeadlessWorld.h"
#include "content/Look.h"
#include "content/MainScene.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/Frame.h"
#include "engine/Graphics.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "services/AdSdk.h"
#include "services/LeaderboardService.h"
#include "services/ScriptedAdSdk.h"
#include "session/GameManager.h"
#include "session/GameManagerProbe.h"

// The real game scene, headless, stepped at 1/60 s as the replay runner steps it; optionally
// drawn by the software renderer at 720 x 1280. Store keys go in before the scene is built.
// Sealed from the network: the device reports none through the first frame, where the remote
// flag is asked for (and only there), then the network as this machine reports it, unless
// NetworkOff; finished games go to the scripted leaderboard. No request leaves the process while
// it measures, and the ads still load as they do online.
class BenchSession {
 public:
  using Ints = std::vector<std::pair<std::string, int>>;

  // `ints`: store keys written before the build; `store`: the store file. `scriptedAds`: a
  // scripted ad network where every load succeeds at once; false keeps the build's own SDK.
  explicit BenchSession(bool draw, const Ints& ints = {}, const std::string& store = ":memory:",
                        bool scriptedAds = true) {
    if (scriptedAds) {
      ads_.SetFill(ScriptedAdSdk::Fill::Loaded);
      AdSdk::SetCurrent(&ads_);
    }
    engine::Device::OverrideReachability(false);
    LeaderboardService::SetCurrent(&leaderboard_);
    headless_world::Open(store, kWidth, kHeight);
    for (const auto& [key, value] : ints) engine::Prefs::Current().SetInt(key, value);
    if (draw) {
      graphics_ = std::make_unique<engine::Graphics>();
      graphics_->InitOffscreen(kWidth, kHeight);
      engine::RenderContext::Set(graphics_.get(), engine::View2D{look::kDesignWidth, look::kDesignHeight});
      view_.Fit(kWidth, kHeight);
    }
    scene_ = std::make_unique<engine::Scene>();
    loop_ = std::make_unique<engine::Engine>(*scene_);
    driver_ = std::make_unique<engine::HeadlessDriver>(*loop_);
    BuildMainScene(*scene_, graphics_.get());
  }

  ~BenchSession() {
    driver_.reset();
    loop_.reset();
    scene_.reset();
    headless_world::Close(graphics_);
    AdSdk::SetCurrent(nullptr);
    LeaderboardService::SetCurrent(nullptr);
    engine::Device::OverrideReachability(std::nullopt);
  }

  GameManager& gm() { return *GameManager::instance(); }
  bool drawing() const { return graphics_ != nullptr; }

  void Step(int frames = 1) {
    driver_->Step(frames);
    if (!started_) {
      started_ = true;
      if (!networkOff_) engine::Device::OverrideReachability(std::nullopt);
    }
  }
  // The device reports no network for the whole session.
  void NetworkOff() { networkOff_ = true; }
  // One picture, as the window loop draws it: only what changed since the last one is redrawn,
  // unless `full` (an exposed window, a first frame).
  void Draw(bool full = false) {
    if (full) graphics_->RedrawAll();
    graphics_->BeginFrame();
    graphics_->Clear(look::kBodyBottom);
    engine::RenderScene(*scene_, engine::DrawContext{*graphics_, view_});
    graphics_->EndFrame();
    graphics_->Present();
  }
  engine::Graphics& graphics() { return *graphics_; }
  // The scripted ad network; before the first Step, its fill decides the first loads.
  ScriptedAdSdk& ads() { return ads_; }

  // Through the intro to the idle screen, then a game started as a player starts one.
  bool StartGame() {
    if (engine::Time::frameCount() == 0) Step();  // the controller reads Ready until its Start ran
    for (int i = 0; i < 60 * 15 && gm().gameState != GameState::Ready; ++i) Step();
    if (gm().gameState != GameState::Ready) return false;
    gm().OnRotateButtonClick();
    Step();
    return gm().gameState == GameState::Playing && gm().currentTile;
  }
  // After a game over, waits for the idle screen and starts again.
  bool EnsurePlaying() {
    if (gm().gameState == GameState::Playing && gm().currentTile) return true;
    for (int i = 0; i < 60 * 15 && gm().gameState != GameState::Ready; ++i) Step();
    return StartGame();
  }

  // Drops every landed cell; the falling piece stays.
  void ClearLanded() {
    GameManager& g = gm();
    for (auto& ref : g.tiles)
      if (BaseTile* t = ref.get()) engine::DestroyImmediate(t->gameObject());
    g.tiles.clear();
    for (auto& column : g.tileFilled) column.fill(false);
  }

  // A landed group holding these board cells, as a restored game holds them.
  void AddLanded(std::vector<Location> cells) {
    GameManager& g = gm();
    engine::GameObject* o = engine::Instantiate(engine::Resources::Load("Prefabs/Tile/SaveTile"), g.baseGrid.get());
    auto* group = o ? o->GetComponent<SaveTile>() : nullptr;
    if (!group) return;
    for (const Location& c : cells) g.tileFilled[c.x][c.y] = true;
    group->Init(std::move(cells));
    g.tiles.emplace_back(group);
  }

  // Replaces the falling piece with a fresh one of `type` at the spawn place.
  void SpawnFresh(TileType type) {
    GameManager& g = gm();
    if (g.currentTile) engine::DestroyImmediate(g.currentTile->gameObject());
    g.currentTile = nullptr;
    TileType keep = g.NextTileType();
    g.ReloadNextTile(type);
    g.LoadNextTile();
    g.ReloadNextTile(keep);
  }

  static constexpr int kWidth = 720, kHeight = 1280;

 private:
  ScriptedAdSdk ads_;
  ScriptedLeaderboardService leaderboard_;
  bool started_ = false, networkOff_ = false;
  std::unique_ptr<engine::Graphics> graphics_;
  engine::View2D view_{look::kDesignWidth, look::kDesignHeight};
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<engine::Engine> loop_;
  std::unique_ptr<engine::HeadlessDriver> driver_;
};

// A player that keeps the piece moving: a short press left, a pause, a short press right, so it
// slides a cell each way and the fall restarts after every release, as under a thumb.
class SteadyPlayer {
 public:
  void BeforeFrame(GameManager& g) {
    const int phase = frame_++ % 48;
    if (phase == 0) g.OnLeftButtonDown();
    if (phase == 6) g.OnLeftButtonUp();
    if (phase == 24) g.OnRightButtonDown();
    if (phase == 30) g.OnRightButtonUp();
  }

 private:
  int frame_ = 0;
};
