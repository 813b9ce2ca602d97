/*
 * Drives the real game loop through GameFixture and checks what the player sees around the board:
 * the size of the key clusters and dialogs, the title animation, the exit dialog, the rate prompt
 * and an interstitial. Screen size, stored preferences, device language and reachability are
 * settings held outside the scene, so a test that varies them by case tears the scene down and
 * starts it again for each one. Button handlers are called directly, while the back key goes
 * through the input path.
 */
#include <gtest/gtest.h>

#include "engine/EventSystem.h"
#include "engine/InputEvent.h"
#include "engine/Screen.h"
#include "screen/ScreenFit.h"
#include "services/AdsManager.h"
#include "services/ScriptedAdSdk.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

namespace {

class Hud : public GameFixture {
 protected:
  // The screen size is static and outlives the scene, so the destructor puts 720 x 1280 back even
  // when an assertion ends a test early.
  ~Hud() override { engine::Screen::Set(720, 1280); }
};

TEST_F(Hud, ControlClustersFitTheScreenShape) {
  struct Case {
    int w, h;
    bool grows;
  };
  // A screen as tall as the design or wider shows the console as one unit; a taller one grows
  // the pad and lowers it into the room below, both clusters alike.
  for (Case c : {Case{500, 1000, true}, Case{390, 844, true}, Case{1000, 1700, false}, Case{720, 1280, false},
                 Case{1000, 1600, false}, Case{1280, 720, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine::Screen::Set(c.w, c.h);
    Unbuild();
    Build();
    const ScreenFit fit = ScreenFit::For(c.w, c.h, 0);
    // The design is 720 x 1280, a ratio of about 1.78. 500 x 1000 gives 2.0 and grows, while 1000
    // x 1700 gives 1.7 and does not.
    EXPECT_EQ(fit.padScale > 1.f, c.grows);
    EXPECT_EQ(fit.padDrop > 0.f, c.grows);
    for (auto* cluster : {gui().leftControl.get(), gui().rightControl.get()}) {
      EXPECT_FLOAT_EQ(cluster->localScale().x, fit.padScale);
      if (!c.grows) {
        EXPECT_EQ(cluster->localPosition(), (engine::Vec3{0.f, 0.f, 0.f}));
      }
    }
    // Scale and drop belong to the two clusters; the container that holds them stays at the origin
    // at every size.
    EXPECT_EQ(gui().control->localPosition(), (engine::Vec3{0.f, 0.f, 0.f}));
  }
}

TEST_F(Hud, TallScreensScaleTheRateDialogs) {
  struct Case {
    int w, h;
    float scale;
  };
  for (Case c : {Case{720, 1280, 1.f}, Case{720, 1440, 0.8889f}}) {  // 16:9 keeps its scale, 18:9 shrinks
    SCOPED_TRACE(c.h);
    engine::Screen::Set(c.w, c.h);
    Unbuild();
    Step(2);
    // The expected scale is the design ratio over the screen ratio: 1.7778 / 2.0 = 0.8889 for 720
    // x 1440.
    EXPECT_NEAR(gui().rateContain->localScale().x, c.scale, 1e-3f);
    EXPECT_NEAR(gui().rateReviewContain->localScale().y, c.scale, 1e-3f);
  }
}

TEST_F(Hud, TheTitleAnimationBlinksThreeTimesThenTheGameIsReady) {
  Step(1);
  GameManager& g = gm();
  BoardManager::instance()->StopFullFillEffect();
  gui().EffectShowMainView(nullptr);
  // Each 0.125 s wait takes 8 frames at 60 per second, so the six waits end at frame 48 (0.8 s).
  std::string seen;
  for (int frame = 0; frame < 48; ++frame) {
    // Samples the middle of each 8-frame wait (frames 4, 12, 20, 28, 36, 44), away from the frames
    // where the grid switches, which gives six characters.
    if (frame % 8 == 4) seen += board().mainViewGrid->activeSelf() ? '#' : '.';
    ASSERT_EQ(g.gameState, GameState::None) << frame;
    Step(1);
  }
  EXPECT_EQ(seen, "#.#.#.");
  EXPECT_EQ(g.gameState, GameState::Ready);
  // The last sample was hidden, so the end of the sixth wait must also switch the grid back on.
  EXPECT_TRUE(board().mainViewGrid->activeSelf());
  EXPECT_TRUE(gui().mainView->activeSelf());
}

TEST_F(Hud, BackOpensTheExitDialogFreezingTimeAndNoRestoresIt) {
  StartToReady();
  Key(engine::Key::Escape);
  EXPECT_TRUE(gui().exitGame && gui().exitGame->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  Key(engine::Key::Escape);  // nothing while the dialog is up
  EXPECT_TRUE(gui().exitGame->activeSelf());
  gui().OnNoExitGameButtonClick();
  EXPECT_FALSE(gui().exitGame->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(Hud, ExitYesQuitsSavingAGameInProgress) {
  StartToReady();
  GameManagerProbe::Play(gm());
  gui().OnYesExitGameButtonClick();
  EXPECT_TRUE(loop->quitRequested());
  // The default is an empty string, so a missing save and an empty one both fail here.
  EXPECT_NE(engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, ""), "");
}

TEST_F(Hud, RatePromptComesAfterAGameOverFromTheThirdStartOnly) {
  struct Case {
    int launchesBefore, rateStatus;
    const char* language;
    bool shown;
  };
  // The start under test counts too: 2 earlier launches make this the third and the prompt shows,
  // 1 makes it the second and it does not. Status 2 (never) silences it, status 1 (no) does not,
  // and "ar" and "id" suppress it at any of these counts.
  for (Case c : {Case{2, 0, "en", true}, Case{1, 0, "en", false}, Case{5, 2, "en", false}, Case{5, 1, "en", true},
                 Case{5, 0, "ar", false}, Case{5, 0, "id", false}}) {
    SCOPED_TRACE(std::to_string(c.launchesBefore) + " " + c.language);
    Unbuild();
    engine::Prefs::Current().SetInt(GameConfig::APP_LAUNCH_COUNT_KEY_SAVE, c.launchesBefore);
    engine::Prefs::Current().SetInt(GameConfig::RATE_STATUS_KEY_SAVE, c.rateStatus);
    engine::Device::OverrideSystemLanguage(std::string(c.language));
    StartToReady();
    GameManagerProbe::Play(gm());
    gm().tileFilled[0][19] = true;
    gm().GameOver();
    // Waits at most 300 frames, five seconds, for the idle screen to return.
    for (int i = 0; i < 300 && gm().gameState != GameState::Ready; ++i) Step(1);
    EXPECT_EQ(gui().ratePrompt && gui().ratePrompt->activeSelf(), c.shown);
  }
  engine::Device::OverrideSystemLanguage(std::nullopt);
}

TEST_F(Hud, RateAnswersAreStored) {
  StartToReady();
  gui().OnYesButtonClick();
  EXPECT_EQ(engine::Prefs::Current().GetInt(GameConfig::RATE_STATUS_KEY_SAVE), 3);
  EXPECT_EQ(engine::Device::Opened().back(), GameConfig::APP_URL());
  gui().OnNeverButtonClick();
  EXPECT_EQ(engine::Prefs::Current().GetInt(GameConfig::RATE_STATUS_KEY_SAVE), 2);
  gui().OnNoButtonClick();
  EXPECT_EQ(engine::Prefs::Current().GetInt(GameConfig::RATE_STATUS_KEY_SAVE), 1);
}

}  // namespace

namespace {
TEST_F(Hud, BackDoesNothingWhileAnInterstitialIsOnScreen) {
  ScriptedAdSdk ads;
  AdSdk::SetCurrent(&ads);
  ads.SetFill(ScriptedAdSdk::Fill::Loaded);
  engine::Device::OverrideReachability(true);
  StartToReady();
  GameManagerProbe::Play(gm());
  Step(2);
  gm().Score(50);
  gm().OnResetButtonClick();
  ASSERT_TRUE(AdsManager::instance()->IsInterstitialShowing());
  Key(engine::Key::Escape);
  EXPECT_FALSE(gui().exitGame->activeSelf());
  // The reset is held back while the ad shows: the game stays in Playing and reaches Gameover only
  // after the ad has closed.
  EXPECT_EQ(gm().gameState, GameState::Playing);
  ads.CloseShown();
  Step(2);
  EXPECT_EQ(gm().gameState, GameState::Gameover);
  EXPECT_FALSE(AdsManager::instance()->IsInterstitialShowing());
  AdSdk::SetCurrent(nullptr);
  engine::Device::OverrideReachability(std::nullopt);
}
}  // namespace
