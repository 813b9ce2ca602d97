/*
 * Gives each engine test its own scene, engine loop and headless driver, with the global clock and
 * scheduler reset before and after, so that nothing carries over between tests. Tests advance time
 * through Step.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

// A fresh scene and manual clock per test.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    driver = std::make_unique<engine::HeadlessDriver>(*loop);
  }
  ~EngineTest() override {
    // Torn down in reverse: driver holds loop, loop holds scene.
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    engine::Time::Reset();
  }
  void Step(int frames = 1) { driver->Step(frames); }

  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  std::unique_ptr<engine::HeadlessDriver> driver;
  std::vector<std::string> events;
};
