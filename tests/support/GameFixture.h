#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "board/BoardManager.h"
#include "content/HeadlessWorld.h"
#include "content/MainScene.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/InputEvent.h"
#include "engine/Screen.h"
#include "engine/Tween.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "services/AdSettings.h"
#include "session/GameManager.h"
#include "session/GameManagerProbe.h"

// The real game scene, headless, on an in-memory store and a manual 1/60 s clock.
// Write store keys first, then Build() (or let the first gm() build it).
class GameFixture : public ::testing::Test {
 protected:
  GameFixture() {
    headless_world::Open();
    // The default ad network is the house one, which would put ads up on a machine with a
    // network: ads off keeps every flow going on at once. Tests of ads set a network or turn it on.
    AdSettings::adsEnabled = false;
  }
  ~GameFixture() override {
    Unbuild();
    headless_world::Close(graphics);
    AdSettings::adsEnabled = true;
  }

  // Draws for real (offscreen), for tests of pictures; call before Build.
  void UseGraphics(int width = 720, int height = 1280) {
    graphics = std::make_unique<engine::Graphics>();
    ASSERT_TRUE(graphics->InitOffscreen(width, height));
    engine::Screen::Set(width, height);
    engine::RenderContext::Set(graphics.get(), engine::View2D{});
  }
  void Build() {
    if (scene) return;
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    driver = std::make_unique<engine::HeadlessDriver>(*loop);
    BuildMainScene(*scene, graphics.get());
  }
  // Ends this run of the app but keeps its store: the next Build() (or gm()) is a fresh start.
  void Unbuild() {
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
  }
  GameManager& gm() {
    Build();
    return *GameManager::instance();
  }
  GUIManager& gui() {
    Build();
    return *GUIManager::instance();
  }
  BoardManager& board() {
    Build();
    return *BoardManager::instance();
  }
  void Step(int frames = 1) {
    Build();
    driver->Step(frames);
  }
  void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }
  // A key pressed and released at the start of the next frame, which then runs.
  void Key(int key) {
    engine::InputEvent e{};
    e.key = key;
    e.type = engine::InputEvent::Type::KeyDown;
    loop->PushEvent(e);
    e.type = engine::InputEvent::Type::KeyUp;
    loop->PushEvent(e);
    Step(1);
  }
  // Runs the start-up until the idle screen is up (intro fill effect and title animation).
  void StartToReady() {
    Step(1);
    for (int i = 0; i < 60 * 10 && gm().gameState != GameState::Ready; ++i) Step(1);
    ASSERT_EQ(gm().gameState, GameState::Ready);
  }

  std::unique_ptr<engine::Graphics> graphics;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  std::unique_ptr<engine::HeadlessDriver> driver;
};
