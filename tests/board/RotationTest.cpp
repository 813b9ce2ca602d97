/*
 * Turns pieces placed by hand and checks what each turn leaves behind: origin, state index, cell
 * offsets and which cells are drawn. The tests block a turn by writing to gm().tileFilled, then
 * call Rotate, which may shift the piece off a wall, or TryRotateInPlace. They step no frames
 * themselves, so the results are those of the calls alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/BoardFixture.h"

namespace {

using Rotation = BoardFixture;

TEST_F(Rotation, WallShiftsAreDecidedByTheFirstBlockedCell) {
  struct Case {
    const char* what;
    TileType type;
    Location at;
    int state;  // -1: as placed
    std::vector<Location> occupied;
    int column, rotationState;  // after Rotate
    std::vector<Location> cells;
  };
  const Case cases[] = {
      {"upright I at the right wall goes two columns left", TileType::I, {9, 10}, -1, {}, 7, 1,
       {{7, 10}, {6, 10}, {8, 10}, {9, 10}}},
      {"upright I at the left wall goes one column right", TileType::I, {0, 10}, -1, {}, 1, 1,
       {{1, 10}, {0, 10}, {2, 10}, {3, 10}}},
      {"the second shift needs a free column to the left", TileType::I, {9, 10}, -1, {{7, 10}}, 9, 0,
       {{9, 10}, {9, 9}, {9, 8}, {9, 7}}},
      {"a block inside the walls refuses without a shift", TileType::Z, {9, 10}, 1, {{9, 9}}, 9, 1,
       {{8, 10}, {8, 9}, {9, 10}, {9, 11}}},
      {"rows above the well count as free", TileType::T, {4, 20}, 2, {}, 4, 3,
       {{4, 20}, {5, 20}, {4, 19}, {4, 21}}},
      {"a free turn stays where it is", TileType::L, {4, 10}, -1, {}, 4, 1, {{4, 10}, {5, 10}, {3, 10}, {5, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearBoard();
    for (const Location& l : c.occupied) gm().tileFilled[l.x][l.y] = true;
    BaseTile* t = Make(c.type, c.at, c.state);
    ASSERT_NE(t, nullptr);
    t->Rotate();
    EXPECT_EQ(t->location.x, c.column);
    EXPECT_EQ(t->location.y, c.at.y);
    EXPECT_EQ(t->rotationIndex, c.rotationState);
    // Index and offsets must agree after a refusal too; a shift moves the origin and leaves the
    // offsets as the state defines them.
    EXPECT_EQ(t->cellOffsets, t->rotationStates[static_cast<size_t>(c.rotationState)]);
    EXPECT_EQ(BoardCells(*t), c.cells);
    ExpectDrawnAtOffsets(*t);
  }
}

TEST_F(Rotation, SquareOnlyCountsAndTheTwoShapeKindsAlternate) {
  Build();
  BaseTile* square = Make(TileType::Square, {4, 10});
  const std::vector<Location> cells = BoardCells(*square);
  // The index wraps from 3 to 0 although the cells stay put.
  for (int expected : {1, 2, 3, 0, 1}) {
    square->Rotate();
    EXPECT_EQ(square->rotationIndex, expected);
    EXPECT_EQ(BoardCells(*square), cells);
  }
  for (TileType type : {TileType::Z, TileType::ZZ, TileType::I}) {
    SCOPED_TRACE(TileTypeName(type));
    BaseTile* t = Make(type, {4, 10});
    const std::vector<Location> first = t->cellOffsets;
    t->Rotate();
    const std::vector<Location> second = t->cellOffsets;
    EXPECT_NE(second, first);
    t->Rotate();
    EXPECT_EQ(t->cellOffsets, first);
    t->Rotate();
    EXPECT_EQ(t->cellOffsets, second);
  }
}

TEST_F(Rotation, ALockedPieceIgnoresRotationAndTryRotateInPlaceUndoesARefusal) {
  Build();
  BaseTile* t = Make(TileType::L, {4, 10});
  t->isLockLeftAndRight = true;
  t->Rotate();
  EXPECT_EQ(t->rotationIndex, 0);

  // The next state of an L at (4, 10) needs (5, 10): blocked, so nothing changes.
  BaseTile* u = Make(TileType::L, {4, 5});
  // State 1 of this L covers (4, 5), (5, 5), (3, 5) and (5, 4), so one filled cell is enough to
  // refuse it.
  gm().tileFilled[5][5] = true;
  const std::vector<Location> before = u->cellOffsets;
  EXPECT_FALSE(u->TryRotateInPlace());
  EXPECT_EQ(u->rotationIndex, 0);
  EXPECT_EQ(u->cellOffsets, before);
  gm().tileFilled[5][5] = false;
  EXPECT_TRUE(u->TryRotateInPlace());
  EXPECT_EQ(u->rotationIndex, 1);
}

TEST_F(Rotation, CellsAboveTheWellAreHiddenWhenPlacedAndShownAsTheyComeIn) {
  Build();
  BaseTile* z = Make(TileType::Z, {4, 20});  // (4, 20) (3, 20) (4, 19) (5, 19)
  // One character per cell, in cell order: the two at row 20 are hidden, the two at row 19 shown.
  EXPECT_EQ(Shown(*z), "..##");
  BaseTile* t = Make(TileType::T, {4, 20});  // state 0 reaches row 21
  EXPECT_EQ(Shown(*t), "....");
  t->SetLocation({4, 19});  // moving alone leaves the flags to the fall loop
  EXPECT_EQ(Shown(*t), "....");
  t->Rotate();  // state 1 at row 19: (4, 19) (3, 19) (4, 18) (4, 20)
  EXPECT_EQ(Shown(*t), "###.");
  t->SetLocation({4, 16});
  t->Rotate();  // the rule still runs at row 16 and shows everything again
  EXPECT_EQ(Shown(*t), "####");
}

}  // namespace
