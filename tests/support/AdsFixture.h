#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "services/AdSdk.h"
#include "services/AdSettings.h"
#include "services/AdsManager.h"

// One AdsManager alone in a scene on the ad network `Sdk`, online, ads on, 1/60 s frames.
// Its start step (the first banner and interstitial requests) runs in the first Step().
template <class Sdk>
class AdsAlone : public ::testing::Test {
 protected:
  AdsAlone() {
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    engine::Screen::Set(720, 1280);
    engine::Device::OverrideReachability(true);
    AdSettings::adsEnabled = true;
    AdSdk::SetCurrent(&sdk);
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    driver = std::make_unique<engine::HeadlessDriver>(*loop);
    ads = scene->CreateObject("AdsManager")->AddComponent<AdsManager>();
  }
  ~AdsAlone() override {
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    AdSdk::SetCurrent(nullptr);
    AdSettings::adsEnabled = true;
    engine::Device::OverrideReachability(std::nullopt);
    engine::Time::Reset();
  }
  void Step(int frames = 1) { driver->Step(frames); }
  void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }

  Sdk sdk;  // outlives the scene and the ads it made
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  std::unique_ptr<engine::HeadlessDriver> driver;
  AdsManager* ads = nullptr;
  engine::LogCapture log;
  int completed = 0, failed = 0;
  AdsManager::Action onCompleted = [this] { ++completed; };
  AdsManager::Action onFailed = [this] { ++failed; };
};
