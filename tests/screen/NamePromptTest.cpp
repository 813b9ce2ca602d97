#include <gtest/gtest.h>

#include <functional>

#include "engine/Device.h"
#include "engine/InputEvent.h"
#include "screen/LeaderboardView.h"
#include "screen/NamePrompt.h"
#include "screen/Option.h"
#include "services/AdsManager.h"
#include "services/LeaderboardService.h"
#include "services/ScriptedAdSdk.h"
#include "support/GameFixture.h"

namespace {

// The name box offered after a finished game: when, how often, and what its keys do.
class NamePromptTest : public GameFixture {
 protected:
  NamePromptTest() {
    board.serverAnswers = true;
    LeaderboardService::SetCurrent(&board);
  }
  ~NamePromptTest() override {
    Unbuild();
    LeaderboardService::SetCurrent(nullptr);
    AdSdk::SetCurrent(nullptr);
    engine::Device::OverrideReachability(std::nullopt);
  }
  LeaderboardView& view() { return *LeaderboardView::instance(); }
  bool Prompting() { return view().IsOpen() && view().Mode() == LeaderboardView::NameMode::Prompt; }
  int Asked() { return engine::Prefs::Current().GetInt(DesktopLeaderboardService::kAskedKey, 0); }

  ScriptedLeaderboardService board;
  ScriptedAdSdk sdk;
};

// Whatever holds the screen, the box waits until it is gone and the idle screen has been clear
// for a moment; then it comes, once.
TEST_F(NamePromptTest, WaitsUntilNothingElseHoldsTheScreen) {
  struct Case {
    const char* layer;
    std::function<void()> open, lift;
  };
  const Case cases[] = {
      {"nothing", [] {}, [] {}},
      {"exit dialog", [this] { Key(engine::Key::Escape); }, [this] { gui().OnNoExitGameButtonClick(); }},
      {"rate prompt", [this] { gui().ratePrompt->SetActive(true); }, [this] { gui().OnNoButtonClick(); }},
      {"options panel", [this] { gm().OnOptionsButtonClick(); }, [this] { gui().optionPanel->OnOkButtonClick(); }},
      {"interstitial", [] { AdsManager::instance()->ShowInterstitial(nullptr, nullptr); },
       [this] { ASSERT_TRUE(sdk.CloseShown()); }},
      {"a game in play", [this] { gm().OnRotateButtonClick(); }, [this] { gm().OnResetButtonClick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    engine::Prefs::Current().SetInt(DesktopLeaderboardService::kAskedKey, 0);
    const bool ad = std::string(c.layer) == "interstitial";
    AdSettings::adsEnabled = ad;
    engine::Device::OverrideReachability(ad ? std::optional<bool>(true) : std::nullopt);
    AdSdk::SetCurrent(ad ? &sdk : nullptr);
    sdk.SetFill(ScriptedAdSdk::Fill::Loaded);
    StartToReady();
    c.open();
    NamePrompt::instance()->GameReported();
    Seconds(3);
    if (std::string(c.layer) != "nothing") {
      EXPECT_FALSE(view().IsOpen());
      EXPECT_TRUE(NamePrompt::instance()->Waiting());
      c.lift();
      // Clear, but only just: not yet.
      for (int i = 0; i < 60 * 5 && !NamePrompt::Calm(); ++i) Step(1);
      ASSERT_TRUE(NamePrompt::Calm());
      Step(static_cast<int>(NamePrompt::kCalmSeconds * 60) - 2);
      EXPECT_FALSE(view().IsOpen());
      Seconds(0.2);
    }
    EXPECT_TRUE(Prompting());
    EXPECT_EQ(view().nameCaption->text(), "CHOOSE A NAME");
    EXPECT_EQ(Asked(), 0) << "asked only once answered";
    EXPECT_TRUE(engine::KeyboardNavigation::Capturing()) << "the console's keys stand aside";
    Unbuild();
  }
  AdSettings::adsEnabled = false;
}

// Closed without a name (CLOSE or back), it is never offered again; signed in, or with no server
// answering, it is not offered at all.
TEST_F(NamePromptTest, OfferedOnceAndOnlyWithAServer) {
  StartToReady();
  board.serverAnswers = false;
  NamePrompt::instance()->GameReported();
  Seconds(2);
  EXPECT_FALSE(view().IsOpen()) << "no server";
  EXPECT_EQ(Asked(), 0);

  board.serverAnswers = true;
  for (bool byBackKey : {false, true}) {
    SCOPED_TRACE(byBackKey ? "back key" : "CLOSE");
    engine::Prefs::Current().SetInt(DesktopLeaderboardService::kAskedKey, 0);
    NamePrompt::instance()->GameReported();
    Seconds(NamePrompt::kCalmSeconds + 0.2);
    ASSERT_TRUE(Prompting());
    if (byBackKey) Key(engine::Key::Escape);
    else view().Back();
    EXPECT_FALSE(view().IsOpen());
    EXPECT_FALSE(gui().exitGame->activeSelf()) << "back closed the box, nothing else";
    EXPECT_EQ(Asked(), 1);
    NamePrompt::instance()->GameReported();
    Seconds(2);
    EXPECT_FALSE(view().IsOpen()) << "asked once";
  }

  engine::Prefs::Current().SetInt(DesktopLeaderboardService::kAskedKey, 0);
  board.signedIn = true;
  NamePrompt::instance()->GameReported();
  Seconds(2);
  EXPECT_FALSE(view().IsOpen()) << "signed in already";
}

// A name chosen in the box signs in and shows the boards; the boards offer a new name, which a
// refusal leaves on the name box with the reason, BACK and the back key lead back to the boards.
TEST_F(NamePromptTest, ChoosingAndChangingTheName) {
  StartToReady();
  NamePrompt::instance()->GameReported();
  Seconds(NamePrompt::kCalmSeconds + 0.2);
  ASSERT_TRUE(Prompting());
  view().nameField->text("Kim");
  view().OnSignInOk();
  Step(1);
  EXPECT_TRUE(board.signedIn);
  EXPECT_EQ(board.userName, "Kim");
  EXPECT_TRUE(view().ShowsBoards());

  view().ShowRename();
  EXPECT_EQ(view().nameField->text(), "Kim") << "filled with the name";
  EXPECT_EQ(view().nameCaption->text(), "CHANGE YOUR NAME");
  EXPECT_EQ(view().closeCaption->text(), "BACK");
  board.refusedName = "Bad";
  view().nameField->text("Bad");
  view().OnSignInOk();
  EXPECT_FALSE(view().ShowsBoards());
  EXPECT_EQ(view().signInStatus->text(), "NAME NOT ALLOWED");
  EXPECT_EQ(board.userName, "Kim");
  view().Back();
  EXPECT_TRUE(view().ShowsBoards());

  view().ShowRename();
  Key(engine::Key::Escape);
  EXPECT_TRUE(view().ShowsBoards()) << "back leaves the new name";
  view().ShowRename();
  view().nameField->text("Kimberley");
  view().OnSignInOk();
  EXPECT_EQ(board.userName, "Kimberley");
  EXPECT_TRUE(view().ShowsBoards());
  EXPECT_EQ(view().closeCaption->text(), "CLOSE");
  Key(engine::Key::Escape);
  EXPECT_FALSE(view().IsOpen());
  EXPECT_EQ(Asked(), 1) << "answered";
}

}  // namespace
