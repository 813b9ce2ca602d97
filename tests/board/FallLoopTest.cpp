#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board/BoardFixture.h"
#include "engine/Random.h"

namespace {

class FallLoop : public BoardFixture {
 protected:
  // Rows 0..rows-1 full but for column 0, where an upright I then lands on rows 0..3.
  BaseTile* DropIIntoColumn0(int rows) {
    std::vector<Location> cells;
    for (int y = 0; y < rows; ++y) Row(cells, y, 1, 9);
    if (!cells.empty()) AddCells(cells);
    BaseTile* t = Make(TileType::I, {0, 10});
    t->FastMoveDown();
    return t;
  }
  std::vector<SFXType> Sounds() { return AudioManager::instance()->PlayedSFX(); }
};

TEST_F(FallLoop, ScoresByRowsClearedAndHandsOverAfterTheBlink) {
  struct Case {
    int rows, points;
    int handover;  // frames from the landing to the next piece: 0.11 s, or 0.51 s with a blink
  };
  const Case cases[] = {{0, 10, 7}, {1, 100, 31}, {2, 300, 31}, {3, 700, 31}, {4, 1500, 31}};
  ToPlaying();
  gm().isQuickDown = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    ClearBoard();
    AudioManager::instance()->ClearRecord();
    engine::Ref<BaseTile> piece = DropIIntoColumn0(c.rows);
    EXPECT_EQ(piece->location, Location(0, 3));
    EXPECT_EQ(gm().isMatch, c.rows > 0);
    Step(c.handover - 1);
    EXPECT_EQ(gm().Score(), c.points);
    EXPECT_EQ(gm().currentTile.get(), piece.get());
    Step(1);
    ASSERT_TRUE(gm().currentTile);
    EXPECT_NE(gm().currentTile.get(), piece.get());
    EXPECT_FALSE(gm().isMatch);
    EXPECT_FALSE(gm().IsFastMoveDown);
    std::vector<SFXType> expected{SFXType::InGround};
    if (c.rows > 0) expected.push_back(SFXType::Score);
    EXPECT_EQ(Sounds(), expected);
    ExpectGridMirrorsLandedCells();
  }
}

TEST_F(FallLoop, TheMoveSoundAtLandingIsLeftOutOnlyWithTheQuickDropOption) {
  ToPlaying();
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick);
    ClearBoard();
    gm().isQuickDown = quick;
    AudioManager::instance()->ClearRecord();
    DropIIntoColumn0(0);
    std::vector<SFXType> expected{SFXType::InGround};
    if (!quick) expected.push_back(SFXType::Move);
    EXPECT_EQ(Sounds(), expected);
  }
}

TEST_F(FallLoop, FullRowsBlinkTwiceThenGo) {
  ToPlaying();
  BaseTile* t = DropIIntoColumn0(1);
  engine::Ref<SaveTile> stack = static_cast<SaveTile*>(gm().tiles.front().get());
  // Child 3 of the upright I is its lowest cell, in the full row 0; child 0 is in row 3.
  std::vector<float> low, high, group;
  for (int i = 0; i < 4; ++i) {
    low.push_back(Alpha(*t, 3));
    high.push_back(Alpha(*t, 0));
    group.push_back(Alpha(*stack, 8));
    Step(6);
  }
  EXPECT_EQ(low, (std::vector<float>{0.f, 1.f, 0.f, 1.f}));
  EXPECT_EQ(group, (std::vector<float>{0.f, 1.f, 0.f, 1.f}));
  EXPECT_EQ(high, (std::vector<float>{1.f, 1.f, 1.f, 1.f}));
  EXPECT_EQ(t->gameObject()->childCount(), 3u);  // 0.4 s: the row is gone
  EXPECT_EQ(stack->gameObject()->childCount(), 0u);
  EXPECT_EQ(t->cellOffsets, (std::vector<Location>{{0, -1}, {0, -2}, {0, -3}}));  // lowered by one
}

TEST_F(FallLoop, TwoFullRowsAroundAPartialOneAreRemovedFromTheTopDown) {
  ToPlaying();
  std::vector<Location> cells;
  Row(cells, 0, 1, 9);
  Row(cells, 1, 1, 4);  // partial even with the I
  Row(cells, 2, 1, 9);
  cells.emplace_back(7, 3);
  cells.emplace_back(2, 5);
  AddCells(cells);
  BaseTile* t = Make(TileType::I, {0, 10});
  t->FastMoveDown();
  EXPECT_EQ(t->rowMatch, (std::vector<int>{0, 2}));
  Step(31);
  std::vector<std::vector<int>> expected(25);
  expected[0] = {0, 1, 2, 3, 4};  // the partial row
  expected[1] = {0, 7};           // row 3, down two
  expected[3] = {2};              // row 5, down two
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 10; ++x) {
      bool want = std::find(expected[y].begin(), expected[y].end(), x) != expected[y].end();
      EXPECT_EQ(gm().tileFilled[x][y], want) << x << "," << y;
    }
  ExpectGridMirrorsLandedCells();
  for (const auto& ref : gm().tiles) ExpectDrawnAtOffsets(*ref);
}

TEST_F(FallLoop, ReachingTheTopRowEndsTheGameBeforeAnyRowCounts) {
  ToPlaying();
  std::vector<Location> cells;
  for (int y = 0; y <= 15; ++y) cells.emplace_back(0, y);
  Row(cells, 16, 1, 9);
  AddCells(cells);
  AudioManager::instance()->ClearRecord();
  engine::Ref<BaseTile> piece = Make(TileType::I, {0, 20});
  piece->FastMoveDown();  // lands on rows 16..19 and completes row 16
  EXPECT_EQ(gm().gameState, GameState::Gameover);
  EXPECT_FALSE(gm().isMatch);
  EXPECT_EQ(Sounds(), (std::vector<SFXType>{SFXType::InGround, SFXType::GameOver}));
  Step(31);
  EXPECT_EQ(gm().Score(), 0);
  EXPECT_EQ(gm().currentTile.get(), piece.get());  // no next piece
  for (int x = 0; x < 10; ++x) EXPECT_TRUE(gm().tileFilled[x][16]);
}

TEST_F(FallLoop, ALevelUpRunsTheFillEffectBeforeTheNextPiece) {
  ToPlaying();
  GameManager& g = gm();
  g.AutoLevelUp(1);
  GameManagerProbe::SetScoreToLevelUp(g, 10, 0);  // the next landing completes the level
  engine::Ref<BaseTile> piece = DropIIntoColumn0(0);
  EXPECT_EQ(g.LevelSpeed(), 2);
  Step(7);
  EXPECT_EQ(board().gridLoading->childCount(), 10u);  // one row of the effect
  EXPECT_EQ(g.currentTile.get(), piece.get());
  Step(39);  // a row a frame: full after 20 waits, empty after 40
  EXPECT_EQ(board().gridLoading->childCount(), 0u);
  EXPECT_EQ(g.currentTile.get(), piece.get());
  Step(1);
  ASSERT_TRUE(g.currentTile);
  EXPECT_NE(g.currentTile.get(), piece.get());
}

// At 30 frames a second the reset's wipe (a row a frame) is over long before the level-up effect
// (also a row a frame, but twice the rows left) ends: its hand-over must not bring a piece back.
TEST_F(FallLoop, AResetDuringTheLevelUpEffectLeavesTheBoardEmpty) {
  ToPlaying();
  GameManager& g = gm();
  g.AutoLevelUp(1);
  GameManagerProbe::SetScoreToLevelUp(g, 10, 0);
  DropIIntoColumn0(0);
  auto frame = [&] { loop->Frame(1.0 / 30.0); };
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_GT(board().gridLoading->childCount(), 0u);
  g.Reset();
  for (int i = 0; i < 30 * 15 && g.gameState != GameState::Ready; ++i) frame();
  EXPECT_EQ(g.gameState, GameState::Ready);
  EXPECT_FALSE(g.currentTile);
  EXPECT_TRUE(g.tiles.empty());
  frame();
  EXPECT_EQ(g.baseGrid->childCount(), 0u);
}

TEST_F(FallLoop, APieceWithoutCellsWaitsForTheNextSpawnToGo) {
  ToPlaying();
  engine::Ref<BaseTile> piece = DropIIntoColumn0(4);
  engine::Ref<BaseTile> stack = gm().tiles.front();
  Step(30);  // rows removed, the hand-over not yet due
  ASSERT_EQ(gm().tiles.size(), 2u);
  EXPECT_EQ(piece->gameObject()->childCount(), 0u);
  EXPECT_EQ(stack->gameObject()->childCount(), 0u);
  Step(1);
  EXPECT_TRUE(gm().tiles.empty());
  EXPECT_FALSE(piece);  // destroyed at the end of that frame
  EXPECT_FALSE(stack);
}

// Long seeded play through the real buttons: the grid always mirrors the landed cells and the
// band above the well never fills.
TEST_F(FallLoop, RandomPlayKeepsTheGridInStepWithTheLandedCells) {
  engine::Random::Seed(20240611);
  StartToReady();
  GameManager& g = gm();
  g.QuickDown(1);
  g.LevelSpeed(12);
  g.Level(4);
  std::mt19937 player(11);
  std::uniform_int_distribution<int> pick(0, 99);
  int games = 0;
  bool cleared = false;
  for (int frame = 0; frame < 60 * 300; ++frame) {
    if (g.gameState == GameState::Ready) {
      g.OnRotateButtonClick();
      ++games;
    }
    const int r = pick(player);
    if (r < 8) g.OnLeftButtonDown();
    else if (r < 16) g.OnLeftButtonUp();
    else if (r < 24) g.OnRightButtonDown();
    else if (r < 32) g.OnRightButtonUp();
    else if (r < 40) g.OnRotateButtonClick();
    else if (r < 44) g.OnDownButtonDown();
    else if (r < 52) g.OnDownButtonUp();
    else if (r < 54) g.OnUpButtonDown();
    Step(1);
    cleared = cleared || g.isMatch;
    ASSERT_NO_FATAL_FAILURE(ExpectGridMirrorsLandedCells()) << "frame " << frame;
    if (BaseTile* t = g.currentTile.get(); t && !t->isLockLeftAndRight) {
      for (const auto& ref : g.tiles) ASSERT_NE(ref.get(), t) << "a falling piece is not a landed one";
    }
  }
  EXPECT_GE(games, 2);
  EXPECT_TRUE(cleared);
}

}  // namespace
