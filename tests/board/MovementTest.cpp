#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardFixture.h"
#include "engine/Routine.h"

namespace {

using Movement = BoardFixture;

// The rules run a piece's timers now; the piece tells how many of a name are live.
size_t Running(const BaseTile* t, const char* name) { return t->Running(name); }

// A flat I spawned at (4, 20) has dropped to (4, 19) in its first frame; its cells are columns 3..6.
class Held : public BoardFixture {
 protected:
  BaseTile* FlatI() {
    ToPlaying();
    BaseTile* t = Make(TileType::I, {4, 20}, 1);
    Step(1);
    EXPECT_EQ(t->location, Location(4, 19));
    return t;
  }
  // The origin's column and row after each of `frames` frames.
  std::vector<Location> Trace(BaseTile* t, int frames) {
    std::vector<Location> out;
    for (int i = 0; i < frames; ++i) {
      Step(1);
      out.push_back(t->location);
    }
    return out;
  }
};

TEST_F(Held, LeftMovesAtOnceThenAfterTheFirstDelayThenEveryTenthAndFallsAgainOnlyOncePerPress) {
  BaseTile* t = FlatI();
  t->MoveLeft();
  EXPECT_EQ(t->location.x, 3);  // at once
  const std::vector<Location> seen = Trace(t, 90);
  // Frame f (1-based) after the press at 1/60 s: column 2 from 0.15 s, column 1 from 0.25 s; at
  // 0.35 s the wall stops it, a frame later the fall is rescheduled one interval (1 s) ahead.
  for (int f = 1; f <= 90; ++f) {
    SCOPED_TRACE(f);
    int column = f < 9 ? 3 : f < 15 ? 2 : 1;
    int row = f < 82 ? 19 : 18;
    EXPECT_EQ(seen[static_cast<size_t>(f - 1)], Location(column, row));
  }
  EXPECT_EQ(Running(t, BaseTile::kLeft), 1u);  // still retrying against the wall every frame
}

TEST_F(Held, RightWaitsTwoTenthsBeforeRepeating) {
  BaseTile* t = FlatI();
  t->MoveRight();
  EXPECT_EQ(t->location.x, 5);
  const std::vector<Location> seen = Trace(t, 20);
  EXPECT_EQ(seen[10].x, 5);  // frame 11
  EXPECT_EQ(seen[11].x, 6);  // frame 12: 0.2 s
  EXPECT_EQ(seen[16].x, 6);
  EXPECT_EQ(seen[17].x, 7);  // 0.3 s: columns 6..9, against the wall
}

TEST_F(Held, LeftWhileRightIsHeldTakesOverAndEitherReleaseRestartsTheFall) {
  BaseTile* t = FlatI();
  t->MoveRight();
  Step(3);
  t->MoveLeft();
  EXPECT_EQ(t->location.x, 4);
  EXPECT_EQ(Running(t, BaseTile::kRight), 0u);
  EXPECT_EQ(Running(t, BaseTile::kLeft), 1u);
  EXPECT_TRUE(t->IsPressBtnRight);
  Step(3);
  t->StopMoveRight();  // the button that no longer moves it
  EXPECT_EQ(Running(t, BaseTile::kRight), 0u);
  EXPECT_EQ(Running(t, BaseTile::kLeft), 0u);
  const std::vector<Location> seen = Trace(t, 6);
  EXPECT_EQ(seen[4].y, 19);
  EXPECT_EQ(seen[5].y, 18);  // 0.1 s later the fall starts with a drop
  EXPECT_EQ(seen[5].x, 4);
}

TEST_F(Held, TappingFasterThanTheRestartKeepsThePieceUp) {
  BaseTile* t = FlatI();
  for (int i = 0; i < 30; ++i) {
    t->MoveLeft();
    t->StopMoveLeft();
    Step(3);
    t->MoveRight();
    t->StopMoveRight();
    Step(3);
  }
  EXPECT_EQ(t->location.y, 19);
}

TEST_F(Movement, SoftDropFallsEveryFourHundredthsUnlessTheLevelIsAlreadyThatFast) {
  struct Case {
    int level;
    float speed;
  };
  const Case cases[] = {{1, 0.04f}, {10, 0.04f / 0.16f}, {19, 1.0f}, {20, 1.0f}};
  ToPlaying();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ClearBoard();
    gm().gameState = GameState::Playing;
    gm().LevelSpeed(c.level);
    BaseTile* t = Make(TileType::T, {4, 15});
    t->MoveDown();
    EXPECT_EQ(t->location.y, 14);  // the restarted loop drops at once
    EXPECT_FLOAT_EQ(t->speed, c.speed);
    EXPECT_EQ(Running(t, BaseTile::kFallAndLand), 1u);
    t->StopMoveDown();
    EXPECT_FLOAT_EQ(t->speed, BaseTile::SPEED_DEFAULT);
  }
}

TEST_F(Movement, QuickDropLandsInsideTheCall) {
  ToPlaying();
  BaseTile* t = Make(TileType::I, {4, 20}, 1);
  t->FastMoveDown();
  EXPECT_EQ(t->location, Location(4, 0));
  EXPECT_TRUE(t->isLockLeftAndRight);
  EXPECT_TRUE(gm().IsFastMoveDown);
  EXPECT_FLOAT_EQ(t->speed, 0.f);
  ASSERT_EQ(gm().tiles.size(), 1u);
  for (int x = 3; x <= 6; ++x) EXPECT_TRUE(gm().tileFilled[x][0]);
  // Its start-up comes one frame later and must not land it a second time.
  Step(1);
  EXPECT_EQ(gm().tiles.size(), 1u);
  EXPECT_EQ(Running(t, BaseTile::kFallAndLand), 1u);
}

TEST_F(Movement, ACommandBeforeTheFirstFrameLeavesOneFallLoop) {
  ToPlaying();
  BaseTile* t = Make(TileType::T, {4, 15});
  t->MoveDown();
  Step(1);
  EXPECT_EQ(Running(t, BaseTile::kFallAndLand), 1u);
  EXPECT_EQ(t->location.y, 14);
}

TEST_F(Movement, CollisionTestsSeeWallsFloorAndStack) {
  Build();
  BaseTile* t = Make(TileType::Square, {0, 0});  // (0, 0) (0, 1) (1, 0) (1, 1)
  EXPECT_FALSE(t->canMoveLeft());
  EXPECT_TRUE(t->canMoveRight());
  EXPECT_FALSE(t->canMoveDown());
  t->SetLocation({8, 5});
  EXPECT_FALSE(t->canMoveRight());
  gm().tileFilled[7][6] = true;
  EXPECT_FALSE(t->canMoveLeft());
  gm().tileFilled[8][4] = true;
  EXPECT_FALSE(t->canMoveDown());
  t->SetLocation({8, 23});  // (8, 24) and (9, 24) are the board's top row
  EXPECT_TRUE(t->canMoveDown());
  EXPECT_TRUE(t->canMoveLeft());
}

TEST_F(Movement, AStuckPieceLocksAfterAFallStepAndLandsAtTheNext) {
  ToPlaying();
  // A square falling into a pit exactly its width, one row deep.
  std::vector<Location> cells;
  for (int y = 0; y <= 1; ++y) {
    cells.emplace_back(3, y);
    cells.emplace_back(6, y);
  }
  Row(cells, 0, 4, 5);  // floor of the pit at row 0
  AddCells(cells);
  BaseTile* t = Make(TileType::Square, {4, 3});
  Step(1);  // drops to (4, 2): cells (4..5, 2..3); walls of the pit are at rows 0..1 only
  EXPECT_EQ(t->location, Location(4, 2));
  EXPECT_FALSE(t->isLockLeftAndRight);
  Step(60);  // drops to (4, 1): inside the pit, it can go nowhere
  EXPECT_EQ(t->location, Location(4, 1));
  EXPECT_TRUE(t->isLockLeftAndRight);
  t->MoveLeft();
  EXPECT_EQ(Running(t, BaseTile::kFallAndLand), 1u);  // ignored
  EXPECT_EQ(gm().tiles.size(), 1u);
  Step(60);
  EXPECT_EQ(gm().tiles.size(), 2u);  // landed at the next step
}

}  // namespace
