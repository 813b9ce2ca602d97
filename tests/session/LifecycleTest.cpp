#include <gtest/gtest.h>

#include <string>

#include "board/BaseTile.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

namespace {

using Lifecycle = GameFixture;

// Row y holds the pattern "column x set when (x + y) % 3 == 0", different for every row.
bool Pattern(int x, int y) { return (x + y) % 3 == 0; }

TEST_F(Lifecycle, DeleteRowMovesEveryRowAboveDownAndEmptiesTheTop) {
  struct Case {
    int row;
  };
  // The bottom row, a middle row and the topmost row: with 24 there is nothing above to move down,
  // so only the emptying is left to see.
  for (Case c : {Case{0}, Case{7}, Case{24}}) {
    SCOPED_TRACE(c.row);
    GameManager& g = gm();
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 25; ++y) g.tileFilled[x][y] = Pattern(x, y);
    g.DeleteRow(c.row);
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 25; ++y) {
        // Rows below the deleted one keep their cells, and the others take the value one row up.
        // For row 7, cell (2,7) was set because 9 % 3 is 0, and must now hold Pattern(2,8), which
        // is false as 10 % 3 is 1.
        bool expected = y < c.row ? Pattern(x, y) : (y < 24 ? Pattern(x, y + 1) : false);
        ASSERT_EQ(g.tileFilled[x][y], expected) << x << "," << y;
      }
  }
}

TEST_F(Lifecycle, StartUpGoesFromNoneToReadyThroughTheIntro) {
  EXPECT_EQ(gm().gameState, GameState::Ready);  // the zero value until the first frame
  Step(1);
  EXPECT_EQ(gm().gameState, GameState::None);
  EXPECT_FALSE(board().mainViewGrid->activeSelf() && gm().gameState == GameState::Ready);
  StartToReady();
  EXPECT_TRUE(board().mainViewGrid->activeSelf());
  EXPECT_EQ(board().mainViewGrid->childCount(), 43u);
  EXPECT_EQ(gui().scoreLabel->text(), "HI-SCORE");
  EXPECT_EQ(gui().AppLaunchCount(), 1);
}

TEST_F(Lifecycle, PlayResetAndTheHighScore) {
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  EXPECT_EQ(g.gameState, GameState::Playing);
  EXPECT_TRUE(g.tiles.empty());  // start level 0: no pre-filled rows
  ASSERT_TRUE(g.currentTile);
  EXPECT_EQ(gui().scoreLabel->text(), "SCORE");
  EXPECT_FALSE(board().mainViewGrid->activeSelf());

  g.Score(1234);
  g.Reset();
  EXPECT_EQ(g.gameState, GameState::Gameover);
  for (int i = 0; i < 60 * 5 && g.gameState != GameState::Ready; ++i) Step(1);
  EXPECT_EQ(g.gameState, GameState::Ready);
  EXPECT_FALSE(g.currentTile);
  EXPECT_EQ(g.HighScore(), 1234);
  EXPECT_EQ(g.Score(), 1234);  // the digits show the high score again
  EXPECT_TRUE(g.rankingData.players.empty());  // an abandoned game makes no entry
  EXPECT_EQ(engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, "x"), "");
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 25; ++y) ASSERT_FALSE(g.tileFilled[x][y]);
}

TEST_F(Lifecycle, GameOverOnlyWhenTheTopRowIsTakenAndThenOneRankingEntry) {
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  for (int y = 0; y <= 18; ++y) g.tileFilled[3][y] = true;
  EXPECT_FALSE(g.IsGameOver());
  g.GameOver();
  EXPECT_EQ(g.gameState, GameState::Playing);
  g.tileFilled[9][19] = true;
  EXPECT_TRUE(g.IsGameOver());
  g.Score(500);
  g.GameOver();
  g.GameOver();  // the fall loop may ask once per cell above the well
  EXPECT_EQ(g.gameState, GameState::Gameover);
  for (int i = 0; i < 60 * 5 && g.gameState != GameState::Ready; ++i) Step(1);
  ASSERT_EQ(g.rankingData.players.size(), 1u);
  EXPECT_EQ(g.rankingData.players[0].name, "Player");
  EXPECT_EQ(g.rankingData.players[0].score, 500);
  EXPECT_EQ(g.HighScore(), 500);
}

TEST_F(Lifecycle, PauseBlinksOnRealTimeWhileScaledTimeIsFrozen) {
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  Step(1);  // the new piece takes its first row at once
  engine::Ref<BaseTile> piece = g.currentTile;
  Location before = piece->location;
  g.OnPauseRestartButtonClick();  // the game's rules pause it; the screen and the clock follow
  ASSERT_EQ(g.gameState, GameState::Pause);
  ASSERT_EQ(engine::Time::timeScale(), 0.f);
  std::string seen;
  for (int i = 0; i < 120; ++i) {
    Step(1);
    if (i % 15 == 14) seen += gui().pause->activeSelf() ? '#' : '.';
  }
  // Visible for 0.5 s, hidden for 0.5 s: sampled every quarter second.
  EXPECT_EQ(seen, "#..##..#");
  EXPECT_EQ(piece->location, before);
  g.Resume();
  EXPECT_EQ(g.gameState, GameState::Playing);
  EXPECT_FALSE(gui().pause->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  Step(61);
  EXPECT_FALSE(gui().pause->activeSelf());
}

TEST_F(Lifecycle, RowsAboveTheWellNeverFill) {
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  for (int i = 0; i < 60 * 60 && g.gameState == GameState::Playing; ++i) {
    Step(1);
    for (int x = 0; x < 10; ++x)
      for (int y = 20; y < 25; ++y) ASSERT_FALSE(g.tileFilled[x][y]) << "frame " << i;
  }
}

}  // namespace
