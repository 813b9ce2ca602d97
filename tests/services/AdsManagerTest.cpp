#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "services/AdSdk.h"
#include "services/AdsManager.h"
#include "services/ScriptedAdSdk.h"
#include "support/AdsFixture.h"
#include "support/GameFixture.h"

struct AdsManagerProbe {
  static bool HasReward(const AdsManager& ads) { return ads.hasReward; }
  static void SetHasReward(AdsManager& ads, bool value) { ads.hasReward = value; }
};

namespace {

using Fill = ScriptedAdSdk::Fill;

// One AdsManager alone on the scripted network.
class Ads : public AdsAlone<ScriptedAdSdk> {
 protected:
  // For tests that make their own controllers on an SDK of their own.
  void DropFixtureAds() {
    engine::DestroyImmediate(ads->gameObject());
    ads = nullptr;
  }
  // Started, with the interstitial loaded.
  void StartLoaded() {
    sdk.SetFill(Fill::Loaded);
    Step(1);
    ASSERT_TRUE(ads->IsInterstitialLoaded());
  }
};

TEST_F(Ads, ShowInterstitialShowsOnlyALoadedAdOnlineAndNeverBlocksTheCaller) {
  struct Case {
    const char* name;
    Fill fill;
    bool online;
    bool withActions;
    const char* line;
    int shows, failures;
    bool loadedAfter;
  };
  const Case cases[] = {
      {"loaded, online", Fill::Loaded, true, true, "info: SHOW INTERSTITIAL ADS", 1, 0, false},
      {"loaded, offline", Fill::Loaded, false, true,
       "info: FAILED ON SHOWING INTERSTITIAL ADS AND DO ON_FAILED_FUNCTION", 0, 1, true},
      {"nothing loaded, no actions", Fill::Pending, true, false,
       "info: FAILED ON SHOWING INTERSTITIAL ADS AND DO NOTHING", 0, 0, false},
  };
  DropFixtureAds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAdSdk fresh;
    AdSdk::SetCurrent(&fresh);
    AdsManager* a = scene->CreateObject("AdsManager")->AddComponent<AdsManager>();
    fresh.SetFill(c.fill);
    Step(1);
    engine::Device::OverrideReachability(c.online);
    log.Clear();
    completed = failed = 0;

    a->ShowInterstitial(c.withActions ? onCompleted : nullptr, c.withActions ? onFailed : nullptr);

    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], c.line);
    EXPECT_EQ(fresh.counts().interstitialShows, c.shows);
    EXPECT_EQ(failed, c.failures);  // at once, inside the call
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(a->IsInterstitialLoaded(), c.loadedAfter);
    EXPECT_EQ(fresh.counts().interstitialsCreated, 1);  // no new request either way
    engine::DestroyImmediate(a->gameObject());
    engine::Device::OverrideReachability(true);
  }
  AdSdk::SetCurrent(&sdk);
}

TEST_F(Ads, ClosingTheInterstitialRunsItsCompletionOnceAndRequestsTheNextAtOnce) {
  StartLoaded();
  ads->ShowInterstitial(onCompleted, onFailed);
  ASSERT_EQ(sdk.counts().interstitialShows, 1);
  Seconds(1.0);
  EXPECT_EQ(completed, 0);  // nothing runs while the ad is on screen

  ASSERT_TRUE(sdk.CloseShown());
  Step(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(sdk.counts().interstitialsDestroyed, 1);
  EXPECT_EQ(sdk.counts().interstitialsCreated, 2);  // in the same frame as the close
  EXPECT_FALSE(ads->isInterstitialLoaded);
  Step(1);
  EXPECT_TRUE(ads->isInterstitialLoaded);

  // A close event with no ShowInterstitial since runs nothing, but still renews the ad.
  ASSERT_TRUE(sdk.RaiseInterstitialClosed());
  Step(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(sdk.counts().interstitialsCreated, 3);
}

TEST_F(Ads, ABannerFailureDestroysTheViewAndRequestsANewOneTwoGameSecondsLater) {
  sdk.SetFill(Fill::Fail);
  Step(1);  // requested and failed in the first frame
  ASSERT_EQ(sdk.counts().bannersCreated, 1);
  EXPECT_EQ(sdk.counts().bannersDestroyed, 1);
  sdk.SetFill(Fill::Pending);  // the next request stays unanswered

  Seconds(1.95);
  EXPECT_EQ(sdk.counts().bannersCreated, 1);
  engine::Time::timeScale(0.f);  // a paused game does not retry
  Seconds(10.0);
  EXPECT_EQ(sdk.counts().bannersCreated, 1);
  engine::Time::timeScale(1.f);
  Seconds(0.1);
  EXPECT_EQ(sdk.counts().bannersCreated, 2);
  EXPECT_EQ(sdk.counts().bannerLoads, 2);
  EXPECT_FALSE(ads->isLoadedBanner);
}

TEST_F(Ads, AnInterstitialFailureIsRetriedTheSameWayWithoutTestingTheNetwork) {
  sdk.SetFill(Fill::Fail);
  engine::Device::OverrideReachability(false);
  Step(1);
  EXPECT_EQ(sdk.counts().interstitialsDestroyed, 1);
  Seconds(1.95);
  EXPECT_EQ(sdk.counts().interstitialsCreated, 1);
  Seconds(0.1);
  EXPECT_EQ(sdk.counts().interstitialsCreated, 2);
  EXPECT_EQ(sdk.counts().interstitialsDestroyed, 2);  // failed again, and so on every 2 s
}

TEST_F(Ads, TheFirstBannerLoadHidesItLaterLoadsChangeNothingAndShowBannerBringsItBack) {
  sdk.SetFill(Fill::Loaded);
  Step(1);
  ASSERT_TRUE(ads->isLoadedBanner);
  BannerView* banner = sdk.NewestBanner();
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->IsVisible());

  EXPECT_TRUE(ads->ShowBanner());
  EXPECT_TRUE(banner->IsVisible());
  ASSERT_TRUE(sdk.RaiseBannerLoaded());  // the network refreshes it
  Step(1);
  EXPECT_TRUE(banner->IsVisible());
  ads->HideBanner();
  EXPECT_FALSE(banner->IsVisible());
  EXPECT_EQ(sdk.counts().bannersCreated, 1);
}

TEST_F(Ads, BannerHeightBeforeAnyBannerCreatesAndLoadsOne) {
  ASSERT_EQ(sdk.counts().bannersCreated, 0);  // not started yet
  int height = ads->GetBannerHeightInPixel();
  EXPECT_EQ(sdk.counts().bannersCreated, 1);
  EXPECT_EQ(sdk.counts().bannerLoads, 1);
  // Full width at 720 px: an adaptive banner of 50/320 of the width.
  EXPECT_EQ(height, 113);
  EXPECT_EQ(ads->GetBannerHeightInPixel(), height);
  EXPECT_EQ(sdk.counts().bannersCreated, 1);
}

TEST_F(Ads, ClosingARewardedVideoRunsCompletionOnlyAfterTheRewardEvent) {
  struct Case {
    const char* name;
    bool rewarded;
    int completions, failures;
    const char* closeLine;
  };
  const Case cases[] = {
      {"after the reward", true, 1, 0, "error: OnRewardVideoClosed ---> hasReward: True"},
      {"before the reward", false, 0, 1, "error: OnRewardVideoClosed ---> hasReward: False"},
  };
  DropFixtureAds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAdSdk fresh;
    AdSdk::SetCurrent(&fresh);
    AdsManager* a = scene->CreateObject("AdsManager")->AddComponent<AdsManager>();
    fresh.SetFill(Fill::Loaded);
    a->Initialize();
    Step(1);
    ASSERT_TRUE(a->IsRewardLoaded());
    completed = failed = 0;
    a->ShowRewardVideo(onCompleted, onFailed);
    ASSERT_EQ(fresh.counts().rewardShows, 1);
    if (c.rewarded) {
      ASSERT_TRUE(fresh.RewardShown());
      Step(1);
      EXPECT_TRUE(log.Contains("error: OnRewardVideoRewarded ---> hasReward: True"));
    }
    log.Clear();
    ASSERT_TRUE(fresh.CloseShown());
    Step(1);
    EXPECT_EQ(completed, c.completions);
    EXPECT_EQ(failed, c.failures);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0], c.closeLine);
    EXPECT_EQ(log.Contains("Got reward!!!"), c.rewarded);
    EXPECT_EQ(fresh.counts().rewardLoads, 2);  // a new video at once
    EXPECT_FALSE(AdsManagerProbe::HasReward(*a));
    engine::DestroyImmediate(a->gameObject());
  }
  AdSdk::SetCurrent(&sdk);
}

TEST_F(Ads, RewardedVideoOfflineLoadsNothingAndANotLoadedOneFailsAtOnce) {
  engine::Device::OverrideReachability(false);
  ads->Initialize();
  EXPECT_EQ(sdk.counts().rewardLoads, 0);
  AdsManagerProbe::SetHasReward(*ads, true);
  ads->RequestRewardVideo();
  EXPECT_EQ(sdk.counts().rewardLoads, 0);
  EXPECT_TRUE(AdsManagerProbe::HasReward(*ads));

  ads->ShowRewardVideo(onCompleted, onFailed);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(sdk.counts().rewardShows, 0);
  EXPECT_TRUE(log.Lines().empty());  // nothing is logged for it
}

TEST_F(Ads, ARewardedVideoFailureRetriesOnlyWhileOnline) {
  sdk.SetFill(Fill::Fail);
  ads->Initialize();
  Step(1);
  EXPECT_EQ(sdk.counts().rewardLoads, 1);
  Seconds(2.1);
  EXPECT_EQ(sdk.counts().rewardLoads, 2);
  engine::Device::OverrideReachability(false);
  Seconds(6.0);
  EXPECT_EQ(sdk.counts().rewardLoads, 2);  // the offline retry did nothing and stopped
}

TEST_F(Ads, AQueuedAnswerToAReplacedBannerIsDropped) {
  sdk.SetFill(Fill::Fail);
  ads->GetBannerHeightInPixel();  // its failure is queued for the next pump
  Step(1);                        // the start step replaces that view before the pump
  ASSERT_EQ(sdk.counts().bannersCreated, 2);
  EXPECT_EQ(sdk.counts().bannersDestroyed, 1);  // the held view's failure, and only that
  sdk.SetFill(Fill::Pending);
  Seconds(2.1);
  EXPECT_EQ(sdk.counts().bannersCreated, 3);  // one retry, not two
}

// The real scene: the reset button during play waits for the interstitial to be closed.
class AdsInGame : public GameFixture {
 protected:
  AdsInGame() {
    engine::Device::OverrideReachability(true);
    AdSdk::SetCurrent(&sdk);
  }
  ~AdsInGame() override {
    driver.reset();
    loop.reset();
    scene.reset();
    AdSdk::SetCurrent(nullptr);
    engine::Device::OverrideReachability(std::nullopt);
  }
  ScriptedAdSdk sdk;
};

TEST_F(AdsInGame, ResetDuringPlayWithAScoreShowsTheInterstitialAndResetsWhenItCloses) {
  StartToReady();
  gm().OnRotateButtonClick();  // nothing has loaded yet, so play starts at once
  ASSERT_EQ(gm().gameState, GameState::Playing);
  sdk.SetFill(Fill::Loaded);
  Step(1);
  gm().Score(50);

  gm().OnResetButtonClick();
  EXPECT_EQ(sdk.counts().interstitialShows, 1);
  Seconds(3.0);
  EXPECT_EQ(gm().gameState, GameState::Playing);  // the ad is on screen; the game waits

  ASSERT_TRUE(sdk.CloseShown());
  Step(1);
  EXPECT_EQ(gm().gameState, GameState::Gameover);  // the reset effect runs
  EXPECT_EQ(sdk.counts().interstitialsCreated, 2);
}

TEST_F(AdsInGame, TheBannerWaitShowsTheFirstBannerOnceItLoads) {
  Step(1);
  Seconds(1.0);
  ASSERT_NE(sdk.NewestBanner(), nullptr);
  EXPECT_FALSE(AdsManager::instance()->isLoadedBanner);
  EXPECT_TRUE(gui().isShowBanner);
  sdk.SetFill(Fill::Loaded);
  Seconds(0.2);
  EXPECT_TRUE(AdsManager::instance()->isLoadedBanner);
  EXPECT_TRUE(sdk.NewestBanner()->IsVisible());  // hidden by the load, shown by the wait
}

}  // namespace
