/*
 * These tests drive the options panel inside the built game scene. A typical test writes settings
 * to the shared store, builds or starts the game, opens the panel by its button, changes widgets
 * or calls the panel's handlers, and then reads the results from the game manager, the store and
 * the panel's objects. The order matters: stored settings come before the build that reads them,
 * and a test that loops over cases calls Unbuild first, so that every pass has its own first
 * opening. Store, screen size, reachability and ad network are process-wide state which the tests
 * share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "content/SceneBuilder.h"
#include "engine/ColorPicker.h"
#include "engine/Device.h"
#include "engine/InputEvent.h"
#include "engine/Material.h"
#include "engine/Prefs.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "screen/Option.h"
#include "services/AdSdk.h"
#include "services/DataManager.h"
#include "services/ScriptedAdSdk.h"
#include "services/UtilExtension.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

namespace {

// The real scene on the scripted ad network, online.
class Options : public GameFixture {
 protected:
  // Reachability and the ad network are set here, before a test body builds the scene, so the
  // start-up code already meets the scripted network.
  Options() {
    engine::Device::OverrideReachability(true);
    AdSdk::SetCurrent(&sdk);
  }
  // The scene goes first, while the scripted network is still current and alive: sdk is a member
  // and is destroyed only after this body. The overrides are static and would otherwise reach the
  // next test, as would the screen sizes set by the screen shape test.
  ~Options() override {
    Unbuild();
    AdSdk::SetCurrent(nullptr);
    engine::Device::OverrideReachability(std::nullopt);
    engine::Screen::Set(720, 1280);
  }

  Option& opt() { return *gui().optionPanel; }
  engine::Prefs& Store() { return engine::Prefs::Current(); }
  bool Open() const { return GUIManager::instance()->option->activeSelf(); }
  // The options button, and the frame in which the panel's one-time set-up runs.
  void PressOptions() {
    gm().OnOptionsButtonClick();
    Step(1);
  }
  // The rotate button is what turns Ready into Playing. A failed ASSERT leaves only this helper
  // and not the calling test, which goes on after it.
  void StartGame() {
    StartToReady();
    gm().OnRotateButtonClick();
    Step(1);
    ASSERT_EQ(gm().gameState, GameState::Playing);
  }
  // Press and release are queued together, so a single frame sees the whole key stroke and each
  // call closes at most one layer of the panel.
  void Back() {
    engine::InputEvent e{};
    e.type = engine::InputEvent::Type::KeyDown;
    e.key = engine::Key::Escape;
    loop->PushEvent(e);
    e.type = engine::InputEvent::Type::KeyUp;
    loop->PushEvent(e);
    Step(1);
  }
  // Reads the colour that is really on the skin's material, not the stored one, as six hex digits
  // such as "CACA6B".
  std::string Top() {
    return UtilExtension::ColorToHex(ToColor32(gm().SkinMaterial()->GetColor(GameManager::kTopColorProperty)));
  }
  // Rows are objects named by their number, counted from 0, and cell names a child such as "Name"
  // or "Score". Nothing is checked for null on the way, so the row and the cell must exist.
  std::string RowText(int row, const char* cell) {
    engine::GameObject* r = build::FindDeep(gui().option.get(), "scoreList")->Find("Content")->Find(std::to_string(row));
    return r->Find(cell)->GetComponent<engine::Text>()->text();
  }

  ScriptedAdSdk sdk;
};

TEST_F(Options, OkWithNothingChangedResumesThePausedGameAndBringsTheBannerBack) {
  // Set before the scene is built, so that the banner requested during the start is filled and can
  // be seen below.
  sdk.SetFill(ScriptedAdSdk::Fill::Loaded);
  StartGame();
  BannerView* banner = sdk.NewestBanner();
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(gui().isShowBanner);
  ASSERT_TRUE(banner->IsVisible());
  // Taken before the panel opens. That it still tests true ten frames after OK shows that the
  // falling piece was kept.
  engine::Ref<BaseTile> piece = gm().currentTile;

  PressOptions();
  EXPECT_TRUE(Open());
  EXPECT_EQ(gm().gameState, GameState::Pause);
  EXPECT_FALSE(banner->IsVisible());  // hidden while the panel is open
  opt().OnOkButtonClick();
  EXPECT_FALSE(Open());
  EXPECT_EQ(gm().gameState, GameState::Playing);
  EXPECT_FALSE(gm().IsPause());
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_TRUE(banner->IsVisible());
  // A reset need not show in the frame of the OK itself, so some frames pass before the state is
  // read again.
  Step(10);
  EXPECT_EQ(gm().gameState, GameState::Playing);  // no reset
  EXPECT_TRUE(piece);

  // Without a banner in use, the panel does not bring one back.
  gui().isShowBanner = false;
  PressOptions();
  opt().OnOkButtonClick();
  EXPECT_FALSE(banner->IsVisible());
}

// What counts at OK is whether the rule differs from the one at opening, not whether the switch
// was touched. Here it goes 1, 0, 1, so no reset follows although both steps were applied.
TEST_F(Options, AutoLevelUpSwitchedOffAndOnAgainKeepsTheGame) {
  StartGame();
  PressOptions();
  opt().autoLevelUpToggle->isOn(false);
  EXPECT_EQ(gm().AutoLevelUp(), 0);  // a switch applies at once
  opt().autoLevelUpToggle->isOn(true);
  opt().OnOkButtonClick();
  Step(5);
  EXPECT_EQ(gm().gameState, GameState::Playing);
}

TEST_F(Options, AChangedStartLevelOrLevelUpRuleResetsToTheIdleScreenAndIgnoresTheSpeed) {
  for (bool changeLevel : {true, false}) {
    SCOPED_TRACE(changeLevel ? "start level" : "auto level-up");
    Unbuild();
    // Both passes need the same start. The first one ends at level 3, which must not carry over
    // into the second, where level 0 is expected.
    Store().SetInt("Level", 0);
    Store().SetInt("LevelSpeed", 1);
    Store().SetInt("AutoLevelUp", 1);
    StartGame();
    PressOptions();
    if (changeLevel) opt().levelSlider->value(3.f);
    else opt().autoLevelUpToggle->isOn(false);
    // Moved together with the other setting to show that a reset wins: the speed stays 1 and the 7
    // is dropped.
    opt().speedSlider->value(7.f);
    opt().OnOkButtonClick();
    EXPECT_FALSE(Open());
    EXPECT_EQ(gm().gameState, GameState::Gameover);  // the reset effect runs
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(gm().Level(), changeLevel ? 3 : 0);
    EXPECT_EQ(gm().LevelSpeed(), 1);
    // Waits for the reset effect for at most 600 frames and stops at the first Ready. If the limit
    // runs out, the check after the loop fails instead of the test hanging.
    for (int i = 0; i < 600 && gm().gameState != GameState::Ready; ++i) Step(1);
    EXPECT_EQ(gm().gameState, GameState::Ready);
  }
}

TEST_F(Options, ASpeedChangeAloneGoesThroughTheLevelUpRuleOrStraightToTheSetting) {
  for (int autoLevelUp : {1, 0}) {
    SCOPED_TRACE(autoLevelUp);
    Unbuild();
    Store().SetInt("LevelSpeed", 2);
    Store().SetInt("AutoLevelUp", autoLevelUp);
    StartToReady();
    // Values that a restart of the progress would visibly replace: with the rule on they become
    // 9000 and 0, with it off 4000 and 1500 must survive.
    GameManagerProbe::SetScoreToLevelUp(gm(), 4000, 1500);
    PressOptions();
    opt().speedSlider->value(7.f);
    opt().OnOkButtonClick();
    EXPECT_EQ(gm().LevelSpeed(), 7);
    EXPECT_EQ(gm().gameState, GameState::Ready);
    if (autoLevelUp == 1) {
      EXPECT_EQ(gm().ScoreToLevelUp(), 9000);  // ChangeLevelSpeed restarts the progress
      EXPECT_EQ(gm().CurScoreLevelUp(), 0);
      EXPECT_EQ(gui().textLevelUp->text(), "0%");
    } else {
      EXPECT_EQ(gm().ScoreToLevelUp(), 4000);
      EXPECT_EQ(gm().CurScoreLevelUp(), 1500);
    }
  }
}

TEST_F(Options, SlidersShowTheSettingsAndTheirLabelsShowWholeNumbers) {
  Store().SetInt("Level", 5);
  Store().SetInt("LevelSpeed", 12);
  StartToReady();
  PressOptions();
  EXPECT_EQ(opt().levelSlider->value(), 5.f);
  EXPECT_EQ(opt().levelLabel->text(), "5");
  EXPECT_EQ(opt().speedLabel->text(), "12");
  opt().levelSlider->value(7.f);
  EXPECT_EQ(opt().levelLabel->text(), "7");
  // 3.4 is rounded to 3 before the label sees it, while the game keeps the stored 12 until OK.
  opt().speedSlider->value(3.4f);  // a whole-number slider
  EXPECT_EQ(opt().speedLabel->text(), "3");
  EXPECT_EQ(gm().LevelSpeed(), 12);  // applied only at OK
}

TEST_F(Options, TheRankingFillsRowsBestFirstAndLeavesTheRest) {
  RankingData ranking;
  ranking.players = {Player("ann", 10), Player("bob", 300), Player("cy", 20)};
  Store().SetString(GameConfig::RANKING_DATA_KEY_SAVE, ranking.ToJson());
  StartToReady();
  // Three players are stored, so rows 0 to 2 are filled. Row 5 is marked before the opening: code
  // that cleared or rewrote the remaining rows would wipe out "earlier".
  engine::GameObject* row5 = build::FindDeep(gui().option.get(), "scoreList")->Find("Content")->Find("5");
  row5->Find("Name")->GetComponent<engine::Text>()->text("earlier");
  PressOptions();
  EXPECT_EQ(RowText(0, "Name"), "bob");
  EXPECT_EQ(RowText(0, "Score"), "300");
  EXPECT_EQ(RowText(1, "Name"), "cy");
  EXPECT_EQ(RowText(2, "Name"), "ann");
  EXPECT_EQ(RowText(2, "Score"), "10");
  EXPECT_EQ(RowText(3, "Name"), "---");
  EXPECT_EQ(RowText(5, "Name"), "earlier");
  EXPECT_EQ(gm().rankingData.players[0].name, "bob");  // sorted in place
}

TEST_F(Options, FirstOpeningLoadsTheSwitchesTheSkinAndTheSettingsTab) {
  Store().SetInt("Vibrate", 1);
  Store().SetInt("QuickDown", 1);
  Store().SetInt("Gesture", 0);
  Store().SetInt("SkinID", 7);
  StartToReady();
  PressOptions();
  EXPECT_TRUE(opt().vibrationToggle->isOn());
  EXPECT_TRUE(opt().quickdownToggle->isOn());
  EXPECT_FALSE(opt().gestureToggle->isOn());
  EXPECT_TRUE(opt().skinRoot->Find("7")->GetComponentInChildren<engine::Toggle>()->isOn());
  EXPECT_EQ(gm().SkinID(), 7);
  EXPECT_TRUE(opt().optionToggle->isOn());
  EXPECT_TRUE(opt().optionTab->activeSelf());
  EXPECT_FALSE(opt().scoreTab->activeSelf());

  // Tabs: the chosen one shows its page, and its shade is off.
  opt().scoreToggle->isOn(true);
  // The two tabs exclude each other: switching one on switches the other off, and the pages
  // follow.
  EXPECT_FALSE(opt().optionToggle->isOn());
  EXPECT_TRUE(opt().scoreTab->activeSelf());
  EXPECT_FALSE(opt().optionTab->activeSelf());
  EXPECT_FALSE(opt().scoreToggle->gameObject()->GetChild(0)->GetComponent<engine::Image>()->enabled());
  EXPECT_TRUE(opt().optionToggle->gameObject()->GetChild(0)->GetComponent<engine::Image>()->enabled());

  // Switches take effect at once.
  opt().soundToggle->isOn(false);
  EXPECT_FALSE(gm().IsSound());
  opt().gestureToggle->isOn(true);
  // The setting and the flag that play reads are separate members, so both are checked after the
  // switch.
  EXPECT_EQ(gm().Gesture(), 1);
  EXPECT_TRUE(gm().isGesture);
  opt().quickdownToggle->isOn(false);
  EXPECT_FALSE(gm().isQuickDown);
  opt().skinRoot->Find("2")->GetComponentInChildren<engine::Toggle>()->isOn(true);
  EXPECT_EQ(gm().SkinID(), 2);
  EXPECT_EQ(Top(), "FFB180");
}

// Taken before the switches were loaded, the remembered level-up switch held the scene's value:
// an OK that changed nothing then reset the game whenever the stored switch differed.
TEST_F(Options, AnUnchangedOkAtTheFirstOpeningKeepsAGameWhoseStoredLevelUpDiffersFromTheScene) {
  Store().SetInt("AutoLevelUp", 0);  // the switch is on in the scene
  StartGame();
  PressOptions();
  EXPECT_FALSE(opt().autoLevelUpToggle->isOn());
  opt().OnOkButtonClick();
  Step(5);
  EXPECT_EQ(gm().gameState, GameState::Playing);
  EXPECT_EQ(gm().AutoLevelUp(), 0);
}

TEST_F(Options, TheUpperPartAndOkFitTheScreenShapeAtTheFirstOpening) {
  struct Case {
    int w, h;
    float scale, y;
  };
  // Height divided by width decides: 2.0 gives 0.9, 1.7 and about 1.78 give full size, and 1.6
  // gives 0.85. The smaller scales come with an upward shift.
  for (Case c : {Case{500, 1000, 0.9f, 55.f}, Case{1000, 1700, 1.f, 0.f}, Case{720, 1280, 1.f, 0.f},
                 Case{1000, 1600, 0.85f, 80.f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Unbuild();
    engine::Screen::Set(c.w, c.h);
    PressOptions();
    engine::GameObject* top = build::FindDeep(gui().option.get(), "top");
    EXPECT_FLOAT_EQ(top->localScale().x, c.scale);
    EXPECT_FLOAT_EQ(top->localPosition().y, c.y);
    // The OK key lies inside the upper part and scales with it, once.
    engine::GameObject* ok = build::FindDeep(gui().option.get(), "okButton");
    EXPECT_EQ(ok->parent(), top);
    // The lossy scale multiplies the scales of all ancestors. A key that also scaled itself would
    // give 0.9 * 0.9 = 0.81 in the first case.
    EXPECT_FLOAT_EQ(ok->lossyScale().y, c.scale);
  }
}

TEST_F(Options, OpeningTheEditorShowsTheCustomColoursAtOnceAndClosingItChoosesThem) {
  Store().SetInt("SkinID", 4);
  StartToReady();
  PressOptions();
  EXPECT_EQ(Top(), "CACA6B");
  opt().OnCustomColorButtonClick();
  EXPECT_TRUE(opt().customColorPanel->activeInHierarchy());
  EXPECT_EQ(Top(), "66C6DA");  // the default custom pair, stored now
  EXPECT_EQ(Store().GetString(GameConfig::TOP_COLOR_KEY_SAVE), "66C6DA");
  EXPECT_EQ(UtilExtension::ColorToHex(ToColor32(opt().topImageColor->color())), "66C6DA");
  // Opening the editor only previews the custom colours. Skin 4 stays chosen until the editor
  // closes, and then 11 takes over.
  EXPECT_EQ(gm().SkinID(), 4);
  opt().OnCloseCustomColorButtonClick();  // nothing edited: the custom skin all the same
  EXPECT_FALSE(opt().customColorPanel->activeInHierarchy());
  EXPECT_EQ(gm().SkinID(), 11);
  EXPECT_TRUE(opt().skinRoot->Find("11")->GetComponentInChildren<engine::Toggle>()->isOn());
  EXPECT_FALSE(opt().skinRoot->Find("4")->GetComponentInChildren<engine::Toggle>()->isOn());
}

TEST_F(Options, TheRatingPromptGuardsTheEditorsOkWhileTheRemoteFlagIsOn) {
  for (bool flag : {true, false}) {
    SCOPED_TRACE(flag);
    Unbuild();
    Store().SetInt("SkinID", 3);
    // The pass with the flag on ends with this key at 1. Left so, the second pass could get past
    // the prompt by the unlock instead of by the flag.
    Store().SetInt(GameConfig::UNLOCK_CUSTOM_THEME_KEY_SAVE, 0);
    // Empties the list of opened addresses, as the check below compares the whole list and expects
    // exactly one entry.
    engine::Device::ClearRecords();
    StartToReady();
    DataManager::instance()->IsEnableRequestRate(flag);
    PressOptions();
    opt().OnCustomColorButtonClick();
    opt().OnOKCustomColorButtonClick();
    if (!flag) {
      EXPECT_EQ(gm().SkinID(), 11);  // applied at once
      EXPECT_FALSE(opt().customColorPanel->activeSelf());
      continue;
    }
    EXPECT_TRUE(opt().RatingPrompt->activeInHierarchy());
    EXPECT_TRUE(opt().customColorPanel->activeSelf());
    EXPECT_EQ(gm().SkinID(), 3);
    opt().OnRatingUnlockCustomTheme();
    EXPECT_EQ(Store().GetInt(GameConfig::UNLOCK_CUSTOM_THEME_KEY_SAVE), 1);
    EXPECT_EQ(engine::Device::Opened(), std::vector<std::string>{GameConfig::APP_URL()});
    EXPECT_FALSE(opt().RatingPrompt->activeSelf());
    EXPECT_TRUE(opt().customColorPanel->activeSelf());
    // Unlocking closes the prompt but applies nothing: the editor stays open with skin 3 until OK
    // is pressed a second time.
    EXPECT_EQ(gm().SkinID(), 3);
    opt().OnOKCustomColorButtonClick();
    EXPECT_EQ(gm().SkinID(), 11);
    EXPECT_FALSE(opt().customColorPanel->activeSelf());
  }
}

TEST_F(Options, ThePickerEditsOneColourAndTheBackKeyClosesLayerByLayer) {
  StartToReady();
  PressOptions();
  opt().OnCustomColorButtonClick();
  opt().OnEditBottomColor();
  engine::ColorPicker* picker = opt().Picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(opt().colorPickerPanel->activeInHierarchy());
  // The picker starts from the colour being edited, here the default bottom one, in its hex field
  // as well as in the old swatch.
  EXPECT_EQ(picker->hexField->text(), "195611");
  EXPECT_EQ(UtilExtension::ColorToHex(ToColor32(picker->oldSwatch->color())), "195611");
  picker->CurrentColor(engine::FromRGBA8(0xFF, 0x80, 0x00));
  EXPECT_EQ(UtilExtension::ColorToHex(ToColor32(opt().colorPickerImage->color())), "FF8000");
  opt().OnOkChooseColor();
  EXPECT_FALSE(opt().colorPickerPanel->activeSelf());
  EXPECT_EQ(Store().GetString(GameConfig::BOTTOM_COLOR_KEY_SAVE), "FF8000");
  EXPECT_EQ(Store().GetString(GameConfig::TOP_COLOR_KEY_SAVE), "66C6DA");  // the other one untouched
  EXPECT_EQ(UtilExtension::ColorToHex(ToColor32(opt().bottomImageColor->color())), "FF8000");

  // Back: the picker keeps the picked colour, then the editor closes choosing the custom skin,
  // then the panel is confirmed (no interstitial is loaded, so at once).
  opt().OnEditTopColor();
  // The pointer from the first opening is used again, so this relies on the panel keeping the same
  // picker between openings.
  picker->CurrentColor(engine::FromRGBA8(0x12, 0x34, 0x56));
  Back();
  EXPECT_FALSE(opt().colorPickerPanel->activeSelf());
  EXPECT_EQ(Store().GetString(GameConfig::TOP_COLOR_KEY_SAVE), "123456");
  EXPECT_TRUE(opt().customColorPanel->activeSelf());
  Back();
  EXPECT_FALSE(opt().customColorPanel->activeSelf());
  EXPECT_EQ(gm().SkinID(), 11);
  EXPECT_EQ(Top(), "123456");
  EXPECT_TRUE(Open());
  Back();
  EXPECT_FALSE(Open());
  // The key that closes the panel must not also reach the exit prompt behind it.
  EXPECT_FALSE(gui().exitGame->activeSelf());
}

}  // namespace
