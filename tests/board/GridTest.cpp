/*
 * Checks the board's coordinate rules through static BoardManager calls that need no game, then
 * compares them with the cells the built scene lays out.
 */
#include <gtest/gtest.h>

#include "board/BoardManager.h"
#include "board/Location.h"
#include "support/GameFixture.h"

namespace {

TEST(Grid, ValidLocationsCoverTheWellAndTheHiddenBand) {
  struct Case {
    int x, y;
    bool valid;
  };
  // Columns 0..9 and rows 0..24 are valid, so (9, 24) is the last cell in, while (10, 0) and (0,
  // 25) are one step out.
  for (Case c : {Case{9, 24, true}, Case{0, 0, true}, Case{10, 0, false}, Case{-1, 5, false}, Case{0, 25, false},
                 Case{0, -1, false}}) {
    EXPECT_EQ(BoardManager::IsValidLocationOfTile(c.x, c.y), c.valid) << c.x << "," << c.y;
    EXPECT_EQ(BoardManager::IsValidLocationOfTile(Location(c.x, c.y)), c.valid);
  }
}

TEST(Grid, PositionsAreAQuarterUnitPerCell) {
  // Nothing is clamped: column -1, off the board, still gives -1 * 0.25 = -0.25.
  engine::Vec2 p = BoardManager::CalculatePosition(-1, 21);
  EXPECT_FLOAT_EQ(p.x, -0.25f);
  EXPECT_FLOAT_EQ(p.y, 5.25f);
  p = BoardManager::CalculatePosition(Location(9, 19));
  EXPECT_FLOAT_EQ(p.x, 2.25f);
  EXPECT_FLOAT_EQ(p.y, 4.75f);
  EXPECT_EQ(Location(3, -2).ToString(), "x:3 - y:-2");
}

using BoardInit = GameFixture;

TEST_F(BoardInit, BuildsTheWellAndPreviewBackdropInColumnOrder) {
  BoardManager& b = board();
  ASSERT_EQ(b.grid->childCount(), 200u);
  ASSERT_EQ(b.nextGrid->childCount(), 8u);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 20; ++y) {
      // Children run up one column before the next begins: (3, 5) is child 3 * 20 + 5 = 65.
      engine::Vec3 p = b.grid->GetChild(static_cast<size_t>(x * 20 + y))->localPosition();
      ASSERT_FLOAT_EQ(p.x, 0.25f * x);
      ASSERT_FLOAT_EQ(p.y, 0.25f * y);
      EXPECT_EQ(b.GetPosition(x, y).x, BoardManager::CalculatePosition(x, y).x);
    }
  engine::Vec3 last = b.nextGrid->GetChild(7)->localPosition();  // x 3, y 1
  EXPECT_FLOAT_EQ(last.x, 0.75f);
  EXPECT_FLOAT_EQ(last.y, 0.25f);
}

}  // namespace
