// The end of a game, on the real scene: the score never wraps, the result is kept whatever happens
// during the reset effect, a reset supersedes what an earlier one left running, one landing ends a
// game once, a restore that ends the game reaches the idle screen, and a paused game never moves.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardFixture.h"
#include "engine/Device.h"
#include "engine/EventSystem.h"
#include "engine/Random.h"
#include "screen/GUIManager.h"
#include "screen/LeaderboardView.h"
#include "screen/NamePrompt.h"
#include "screen/Option.h"
#include "services/AdSdk.h"
#include "services/AdsManager.h"
#include "services/LeaderboardService.h"
#include "services/ScriptedAdSdk.h"
#include "session/GameConfig.h"
#include "session/RankingData.h"
#include "session/TableData.h"

namespace {

class GameEnd : public BoardFixture {
 protected:
  GameEnd() { engine::Random::Seed(21); }
  ~GameEnd() override {
    Unbuild();
    AdSdk::SetCurrent(nullptr);
    engine::Device::OverrideReachability(std::nullopt);
  }

  engine::Prefs& Store() { return engine::Prefs::Current(); }
  std::string SavedGame() { return Store().GetString(GameConfig::TABLE_DATA_KEY_SAVE, ""); }
  std::vector<Player> StoredRanking() {
    auto r = RankingData::FromJson(Store().GetString(GameConfig::RANKING_DATA_KEY_SAVE, ""));
    return r ? r->players : std::vector<Player>{};
  }
  int Count(SFXType type) {
    int n = 0;
    for (SFXType t : AudioManager::instance()->PlayedSFX()) n += t == type;
    return n;
  }
  void Deliver(engine::InputEvent::Type type) {
    engine::InputEvent e{};
    e.type = type;
    loop->Deliver(e);
  }
  bool StepUntil(GameState state, int frames = 60 * 10) {
    for (int i = 0; i < frames && gm().gameState != state; ++i) Step(1);
    return gm().gameState == state;
  }
  // A real game from the idle screen, its first piece falling.
  void StartGame() {
    StartToReady();
    gm().OnRotateButtonClick();
    Step(1);
    ASSERT_EQ(gm().gameState, GameState::Playing);
  }
  static std::string Save(const std::string& cells, int score) {
    return R"({"locations":[)" + cells + R"(],"score":)" + std::to_string(score) +
           R"(,"nextTile":2,"curTile":4,"AutoLevelUp":1,"speedLevel":2,"curScoreLevelUp":0})";
  }

  ScriptedAdSdk sdk;  // the network of the cases that use one
};

// The score adds up to its limit and stops there: the digits never show a wrapped number and the
// next start takes the saved game.
TEST_F(GameEnd, LandingPointsStopAtTheScoreLimitAndTheSaveStaysReadable) {
  struct Case {
    int before, rows, after;
  };
  const Case cases[] = {
      {2147483642, 0, INT_MAX},     // 10 points, 5 short of the limit
      {INT_MAX - 100, 4, INT_MAX},  // 1500 points
      {INT_MAX, 1, INT_MAX},        // already there
      {1000, 1, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Unbuild();
    Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, "");
    ToPlaying();
    gm().isQuickDown = true;
    std::vector<Location> cells;
    for (int y = 0; y < c.rows; ++y) Row(cells, y, 1, 9);
    if (!cells.empty()) AddCells(cells);
    gm().Score(c.before);
    Make(TileType::I, {0, 10})->FastMoveDown();
    Step(40);  // blink, score, hand-over
    ASSERT_EQ(gm().gameState, GameState::Playing);
    EXPECT_EQ(gm().Score(), c.after);
    Deliver(engine::InputEvent::Type::Background);
    auto saved = TableData::FromJson(SavedGame());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->score, c.after);

    Unbuild();
    Step(3);
    EXPECT_EQ(gm().gameState, GameState::Pause) << "the save was refused";
    EXPECT_EQ(gm().Score(), c.after);
    EXPECT_EQ(Store().GetString("TableDataDamaged", ""), "");
  }
}

// The result is recorded and the save cleared when the game ends, so nothing that happens to the
// app during the reset effect loses it or brings the finished game back.
TEST_F(GameEnd, TheResultIsKeptWhateverHappensDuringTheResetEffect) {
  enum class During { Nothing, Background, Quit, Kill };
  const char* const names[] = {"nothing", "background", "quit", "kill"};
  struct Case {
    bool topOut;  // else abandoned with the reset button
    During during;
  };
  const Case cases[] = {
      {true, During::Nothing}, {true, During::Background}, {true, During::Quit}, {true, During::Kill},
      {false, During::Background}, {false, During::Quit}, {false, During::Kill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.topOut ? "top out, " : "reset, ") + names[static_cast<int>(c.during)]);
    Unbuild();
    Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, "");
    Store().SetString(GameConfig::RANKING_DATA_KEY_SAVE, "");
    Store().SetInt("HightScore", 100);
    StartGame();
    Step(30);
    Deliver(engine::InputEvent::Type::Background);  // a save from the middle of the game
    Deliver(engine::InputEvent::Type::Foreground);
    ASSERT_NE(SavedGame(), "");
    gm().Score(700);
    if (c.topOut) {
      TopOutNow();
    } else {
      gm().OnResetButtonClick();  // ads are off: at once
      ASSERT_EQ(gm().gameState, GameState::Gameover);
    }
    Step(30);  // half way through the effect
    ASSERT_EQ(gm().gameState, GameState::Gameover);
    if (c.during == During::Background) Deliver(engine::InputEvent::Type::Background);
    if (c.during == During::Quit) Deliver(engine::InputEvent::Type::Quit);
    if (c.during == During::Nothing) {
      ASSERT_TRUE(StepUntil(GameState::Ready));
    }

    EXPECT_EQ(gm().HighScore(), 700);
    EXPECT_EQ(SavedGame(), "");
    EXPECT_EQ(StoredRanking().size(), c.topOut ? 1u : 0u);

    // The next start: the intro, not the finished game.
    Unbuild();
    StartToReady();
    EXPECT_TRUE(gm().tiles.empty());
    EXPECT_EQ(gm().HighScore(), 700);
    EXPECT_EQ(gm().Score(), 700);
    const std::vector<Player> ranking = StoredRanking();
    ASSERT_EQ(ranking.size(), c.topOut ? 1u : 0u);
    if (c.topOut) {
      EXPECT_EQ(ranking[0].score, 700);
    }
  }
}

// OK in the options panel with a changed start level resets again; whatever the first reset still
// had running must not reach the game that follows.
TEST_F(GameEnd, ASecondResetSupersedesTheFirstAndTheNextGamePlaysClean) {
  struct Case {
    bool topOut;
    int framesAfterEnd;  // when the panel's OK comes: 30 during the effect, 100 and more during the title animation
  };
  const Case cases[] = {{true, 30}, {true, 100}, {true, 120}, {false, 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.topOut ? "top out, " : "reset, ") + std::to_string(c.framesAfterEnd));
    Unbuild();
    Store().SetInt("Level", 0);
    Store().SetInt("HightScore", 0);
    Store().SetString(GameConfig::RANKING_DATA_KEY_SAVE, "");
    StartGame();
    gm().Score(500);
    if (c.topOut) TopOutNow();
    else gm().OnResetButtonClick();
    Step(c.framesAfterEnd);
    ASSERT_EQ(gm().gameState, GameState::Gameover);
    gm().OnOptionsButtonClick();
    Step(1);
    gui().optionPanel->levelSlider->value(1.f);
    gui().optionPanel->OnOkButtonClick();
    ASSERT_TRUE(StepUntil(GameState::Ready));
    EXPECT_EQ(gm().HighScore(), 500);
    EXPECT_EQ(StoredRanking().size(), c.topOut ? 1u : 0u);
    EXPECT_EQ(gui().scoreLabel->text(), "HI-SCORE");

    gm().OnRotateButtonClick();
    ASSERT_EQ(gm().gameState, GameState::Playing);
    for (int i = 0; i < 60 * 3; ++i) {
      Step(1);
      ASSERT_EQ(gm().gameState, GameState::Playing) << "frame " << i;
      ASSERT_EQ(gm().Score(), 0) << "frame " << i;
      ASSERT_EQ(gui().scoreLabel->text(), "SCORE") << "frame " << i;
      ASSERT_FALSE(board().mainViewGrid->activeSelf()) << "frame " << i;
      ASSERT_TRUE(gm().currentTile) << "frame " << i;
    }
  }
}

// However many of the landed cells stand above the well, the game ends once.
TEST_F(GameEnd, ALandingAcrossTheTopRowEndsTheGameOnce) {
  struct Case {
    TileType type;
    Location at;  // in the shape's first state; columns 0..2 are stacked to row 18
    const char* lands;
  };
  const Case cases[] = {
      {TileType::Square, {0, 22}, "rows 19 and 20"},     // each cell of row 20 comes after its row-19 cell
      {TileType::T, {1, 23}, "row 19 and one above"},   // the stem above comes second
      {TileType::I, {0, 24}, "rows 19..22, top first"},  // the cells above come before row 19
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lands);
    Unbuild();
    Store().SetInt("Vibrate", 1);
    Store().SetString(GameConfig::RANKING_DATA_KEY_SAVE, "");
    ToPlaying();
    std::vector<Location> cells;
    for (int y = 0; y <= 18; ++y) Row(cells, y, 0, 2);
    AddCells(cells);
    const int vibrations = engine::Device::VibrationCount();
    AudioManager::instance()->ClearRecord();
    Make(c.type, c.at)->FastMoveDown();
    ASSERT_EQ(gm().gameState, GameState::Gameover);
    EXPECT_EQ(Count(SFXType::GameOver), 1);
    EXPECT_EQ(engine::Device::VibrationCount(), vibrations + 1);
    EXPECT_EQ(engine::Scheduler::Get().Count(&board()), 1u) << "reset effects running";
    ASSERT_TRUE(StepUntil(GameState::Ready));
    Step(120);
    EXPECT_EQ(Count(SFXType::GameOver), 1);
    EXPECT_EQ(StoredRanking().size(), 1u);
    EXPECT_EQ(engine::Scheduler::Get().Count(&board()), 0u);
  }
}

// A saved game that ends as it is restored goes through the reset to the idle screen, with its
// own score as the result.
TEST_F(GameEnd, ARestoreThatEndsTheGameReachesTheIdleScreen) {
  auto cell = [](int x, int y) { return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}"; };
  struct Case {
    std::string cells;
    bool ends;
  };
  const Case cases[] = {
      {cell(0, 0) + "," + cell(8, 19) + "," + cell(8, 20), true},
      {cell(8, 20) + "," + cell(8, 19) + "," + cell(0, 0), true},  // the order of the cells does not matter
      {cell(8, 19) + "," + cell(8, 20) + "," + cell(9, 21) + "," + cell(9, 22), true},
      {cell(0, 0) + "," + cell(8, 22), false},  // a cell above the well alone ends nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    Unbuild();
    Store().SetString(GameConfig::RANKING_DATA_KEY_SAVE, "");
    Store().SetInt("HightScore", 0);
    Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, Save(c.cells, 640));
    Step(3);
    if (!c.ends) {
      EXPECT_EQ(gm().gameState, GameState::Pause);
      EXPECT_EQ(gm().Score(), 640);
      continue;
    }
    ASSERT_TRUE(StepUntil(GameState::Ready));
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(gm().IsPause());
    EXPECT_FALSE(gm().currentTile);
    EXPECT_TRUE(gm().tiles.empty());
    EXPECT_EQ(gm().HighScore(), 640);
    EXPECT_EQ(gm().Score(), 640);
    EXPECT_EQ(SavedGame(), "");
    ASSERT_EQ(StoredRanking().size(), 1u);
    EXPECT_EQ(StoredRanking()[0].score, 640);
    EXPECT_TRUE(board().mainViewGrid->activeSelf());
    gm().OnRotateButtonClick();
    EXPECT_EQ(gm().gameState, GameState::Playing);
  }
}

// The reset button in a paused game: the game stays frozen while the interstitial is up and the
// reset, when it comes, runs unfrozen.
TEST_F(GameEnd, ResetFromPauseKeepsThePieceStillUnderTheInterstitial) {
  struct Case {
    bool restored;  // paused by the restore, else by the pause button
    ScriptedAdSdk::Fill fill;
  };
  const Case cases[] = {
      {false, ScriptedAdSdk::Fill::Loaded}, {true, ScriptedAdSdk::Fill::Loaded}, {false, ScriptedAdSdk::Fill::Fail}};
  AdSettings::adsEnabled = true;
  engine::Device::OverrideReachability(true);
  AdSdk::SetCurrent(&sdk);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.restored ? "restored" : "pause button") +
                 (c.fill == ScriptedAdSdk::Fill::Loaded ? ", ad shown" : ", no ad"));
    Unbuild();
    sdk.SetFill(c.fill);
    if (c.restored) {
      Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, Save(R"({"x":0,"y":0})", 90));
      Step(3);
    } else {
      Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, "");
      StartGame();
      Step(30);
      gm().Score(90);
      gm().OnPauseRestartButtonClick();
    }
    ASSERT_EQ(gm().gameState, GameState::Pause);
    engine::Ref<BaseTile> piece = gm().currentTile;
    ASSERT_TRUE(piece);
    const Location at = piece->location;
    gm().OnResetButtonClick();
    if (c.fill == ScriptedAdSdk::Fill::Loaded) {
      ASSERT_TRUE(AdsManager::instance()->IsInterstitialShowing());
      for (int i = 0; i < 120; ++i) {
        Step(1);
        ASSERT_EQ(gm().gameState, GameState::Pause) << "frame " << i;
        ASSERT_TRUE(gm().IsPause()) << "frame " << i;
        ASSERT_EQ(engine::Time::timeScale(), 0.f) << "frame " << i;
        ASSERT_EQ(piece->location, at) << "frame " << i;
      }
      ASSERT_TRUE(sdk.CloseShown());
      Step(2);
    }
    EXPECT_EQ(gm().gameState, GameState::Gameover);
    EXPECT_FALSE(gm().IsPause());
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_TRUE(StepUntil(GameState::Ready));
    EXPECT_EQ(gm().HighScore(), 90);
  }
}

// A piece whose fall begins while the game is paused keeps its place until the game goes on.
TEST_F(GameEnd, APieceThatAppearsInAPausedGameWaitsForTheResume) {
  enum class How { Restored, PausedAsItSpawns };
  for (How how : {How::Restored, How::PausedAsItSpawns}) {
    SCOPED_TRACE(how == How::Restored ? "restored" : "paused as it spawns");
    Unbuild();
    if (how == How::Restored) {
      Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, Save(R"({"x":0,"y":0})", 30));
      Step(2);  // the restore comes in the second frame
    } else {
      Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, "");
      Store().SetInt("QuickDown", 1);
      StartGame();
      engine::Ref<BaseTile> first = gm().currentTile;
      gm().OnUpButtonDown();  // lands at once; the next piece comes 0.11 s later
      for (int i = 0; i < 60 && gm().currentTile.get() == first.get(); ++i) Step(1);
    }
    engine::Ref<BaseTile> piece = gm().currentTile;
    ASSERT_TRUE(piece);
    if (how == How::PausedAsItSpawns) gm().OnPauseRestartButtonClick();  // before the piece's first frame
    ASSERT_EQ(gm().gameState, GameState::Pause);
    const Location spawned = piece->location;
    Step(1);  // its first frame: the cells above the well are hidden, and nothing moves
    const std::string shown = Shown(*piece);
    for (int i = 0; i < 120; ++i) {
      ASSERT_EQ(piece->location, spawned) << "frame " << i;
      ASSERT_EQ(Shown(*piece), shown) << "frame " << i;
      Step(1);
    }
    gm().OnPauseRestartButtonClick();
    Step(1);
    EXPECT_EQ(piece->location, Location(spawned.x, spawned.y - 1)) << "the first row comes at once";
  }
}

}  // namespace

namespace {

// After a game, the screen: GAME OVER over the game's own final score for a moment, before any ad
// (a reset ends a game too); then HI-SCORE, the ad, and at most one prompt, never under the ad.
class AfterGame : public GameEnd {
 protected:
  AfterGame() {
    AdSettings::adsEnabled = true;
    engine::Device::OverrideReachability(true);
    AdSdk::SetCurrent(&sdk);
    sdk.SetFill(ScriptedAdSdk::Fill::Loaded);
    LeaderboardService::SetCurrent(&board);
  }
  ~AfterGame() override {
    Unbuild();
    LeaderboardService::SetCurrent(nullptr);
    AdSettings::adsEnabled = false;
  }
  bool AdUp() { return AdsManager::instance()->IsInterstitialShowing(); }
  bool RateUp() { return gui().ratePrompt->activeSelf(); }
  bool NameUp() { return LeaderboardView::instance()->IsOpen(); }
  // A game of `score` points that tops out (or is reset), then the reset effect.
  void EndAGame(int score, bool topOut) {
    StartGame();
    gm().Score(score);
    if (topOut) {
      TopOutNow();
    } else {
      gm().OnResetButtonClick();
      if (AdUp()) {
        ASSERT_TRUE(sdk.CloseShown());  // the reset's own ad comes before the end
      }
    }
    for (int i = 0; i < 60 * 3 && gui().scoreLabel->text() != "GAME OVER"; ++i) Step(1);
  }
  ScriptedLeaderboardService board;
};

TEST_F(AfterGame, TheFinalScoreIsShownBeforeAnyAd) {
  gm().HighScore(5000);
  for (bool topOut : {true, false}) {
    SCOPED_TRACE(topOut ? "topped out" : "reset");
    EndAGame(420, topOut);
    ASSERT_EQ(gui().scoreLabel->text(), "GAME OVER");
    for (int i = 0; i < int(GUIManager::kGameOverSeconds * 60) - 2; ++i) {
      Step(1);
      ASSERT_EQ(gui().scoreLabel->text(), "GAME OVER") << "frame " << i;
      ASSERT_EQ(gm().Score(), 420) << "the game's own score, frame " << i;
      ASSERT_FALSE(AdUp()) << "frame " << i;
    }
    Step(3);
    EXPECT_EQ(gui().scoreLabel->text(), "HI-SCORE");
    EXPECT_EQ(gm().Score(), 5000);
    EXPECT_EQ(AdUp(), topOut) << "the ad after a finished game";
    if (AdUp()) {
      ASSERT_TRUE(sdk.CloseShown());
    }
    ASSERT_TRUE(StepUntil(GameState::Ready));
  }
}

// Both prompts due: the name box has the first game end, the rate prompt the next one; the rate
// prompt comes once the ad is closed.
TEST_F(AfterGame, OnePromptAGameEnd) {
  board.serverAnswers = true;
  gui().AppLaunchCount(5);
  Store().SetInt(GameConfig::RATE_STATUS_KEY_SAVE, 0);
  Store().SetInt(DesktopLeaderboardService::kAskedKey, 0);
  EndAGame(300, true);
  NamePrompt::instance()->GameReported();  // as the board's report of a recorded game does
  Step(2);
  ASSERT_TRUE(NamePrompt::instance()->Waiting());
  Seconds(GUIManager::kGameOverSeconds + 0.1);
  ASSERT_TRUE(AdUp());
  EXPECT_FALSE(RateUp()) << "never under the ad";
  ASSERT_TRUE(sdk.CloseShown());
  Seconds(NamePrompt::kCalmSeconds + 1.5);
  EXPECT_TRUE(NameUp());
  EXPECT_FALSE(RateUp()) << "the name box had this end";
  LeaderboardView::instance()->Back();
  Seconds(3);
  EXPECT_FALSE(RateUp()) << "nor after the box is closed";

  EndAGame(200, true);
  Seconds(GUIManager::kGameOverSeconds + 0.1);
  EXPECT_FALSE(RateUp()) << "never under the ad";
  ASSERT_TRUE(sdk.CloseShown());
  Step(2);
  EXPECT_TRUE(RateUp()) << "the next end is the rate prompt's";
  EXPECT_FALSE(NameUp());
  // The top dialog takes the keys: back answers the rate prompt, and opens nothing under it.
  Key(engine::Key::Escape);
  EXPECT_FALSE(RateUp());
  EXPECT_FALSE(gui().exitGame->activeSelf());
  Key(engine::Key::Escape);
  EXPECT_TRUE(gui().exitGame->activeSelf()) << "back again asks to exit";
}

}  // namespace
