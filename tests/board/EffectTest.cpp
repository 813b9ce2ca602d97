/*
 * Tests the well's fill effect and the pre-filled rows of a SaveTile on the real scene from
 * BoardFixture. The effect is driven frame by frame with Step and observed through the children of
 * gridLoading, one for each drawn cell, and through the two callbacks. The rows are checked for
 * their number at each start level, for their holes and for how they are drawn. The random tests
 * set a fixed seed before Build, so a run can be repeated exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "board/BoardFixture.h"
#include "engine/Random.h"

namespace {

using FillEffect = BoardFixture;

TEST_F(FillEffect, FillsInTwentyWaitsAndEmptiesInTwentyMore) {
  struct Case {
    float step;
    int framesPerWait;  // a wait ends at the first frame at or past it
  };
  StartToReady();
  BoardManager& b = board();
  // A frame lasts 1/60 s, about 0.0167. A step of 0.005 is over after one frame, while 0.025 needs
  // two.
  for (Case c : {Case{0.005f, 1}, Case{0.025f, 2}}) {
    SCOPED_TRACE(c.step);
    int fullAt = -1, doneAt = -1, frame = 0;
    size_t cellsWhenFull = 0;
    b.FillFullTileEffect(
        c.step, [&] { fullAt = frame, cellsWhenFull = b.gridLoading->childCount(); }, [&] { doneAt = frame; });
    EXPECT_EQ(b.gridLoading->childCount(), 10u);  // row 0 at once
    std::vector<size_t> counts;
    // The limit of 200 frames ends the loop if the last callback never comes; doneAt then stays -1
    // and the checks below fail.
    while (doneAt < 0 && frame < 200) {
      ++frame;
      Step(1);
      counts.push_back(b.gridLoading->childCount());
    }
    EXPECT_EQ(fullAt, 20 * c.framesPerWait);
    EXPECT_EQ(cellsWhenFull, 200u);
    EXPECT_EQ(doneAt, 40 * c.framesPerWait);
    // The effect may take longer than its nominal time but not less: 80 frames are 1.33 s against
    // 40 steps of 0.025, or 1 s. The tiny addend absorbs rounding.
    EXPECT_GE(doneAt / 60.0 + 1e-9, 40 * c.step);
    // The well fills from the floor and empties from the top, one row per wait.
    for (int w = 1; w < 40; ++w) {
      // Wait 1 gives 20 cells, wait 19 the full 200, wait 20 already 190 and wait 39 none. The
      // first callback still counted 200, so it runs before the top row goes.
      size_t want = w < 20 ? 10u * static_cast<size_t>(w + 1) : 10u * static_cast<size_t>(39 - w);
      EXPECT_EQ(counts[static_cast<size_t>(w * c.framesPerWait - 1)], want) << "wait " << w;
    }
  }
  // Row i of the effect is drawn at row i.
  b.FillFullTileEffect(0.005f, nullptr, nullptr);
  // Row 0 is there from the start, so 19 waits complete the 20 rows.
  Step(19);
  std::set<std::pair<int, int>> drawn;
  for (size_t i = 0; i < b.gridLoading->childCount(); ++i) {
    engine::Vec3 p = b.gridLoading->GetChild(i)->localPosition();
    // Cells are 0.25 apart, and rounding turns positions back into whole columns and rows. A set
    // drops duplicates, so 200 entries mean 200 different places.
    drawn.insert({static_cast<int>(std::lround(p.x / 0.25f)), static_cast<int>(std::lround(p.y / 0.25f))});
  }
  EXPECT_EQ(drawn.size(), 200u);
  EXPECT_EQ(drawn.begin()->first, 0);
  // Pairs sort by column first, so the last one is the top cell of the rightmost column.
  EXPECT_EQ(drawn.rbegin()->second, 19);
}

TEST_F(FillEffect, StoppingHalfwayRemovesItsCellsAndRunsNeitherAction) {
  StartToReady();
  BoardManager& b = board();
  int actions = 0;
  b.FillFullTileEffect(0.005f, [&] { ++actions; }, [&] { ++actions; });
  Step(10);
  b.StopFullFillEffect();
  EXPECT_EQ(b.gridLoading->childCount(), 0u);
  // Longer than the 30 waits that were left, so a callback still pending would have run by now.
  Step(60);
  EXPECT_EQ(b.gridLoading->childCount(), 0u);
  EXPECT_EQ(actions, 0);
}

TEST_F(FillEffect, OnlyTheLastEffectStopsButEveryEffectsCellsGo) {
  StartToReady();
  BoardManager& b = board();
  int firstDone = 0, secondDone = 0;
  b.FillFullTileEffect(0.005f, nullptr, [&] { ++firstDone; });
  Step(3);
  b.FillFullTileEffect(0.005f, nullptr, [&] { ++secondDone; });
  Step(3);
  b.StopFullFillEffect();
  EXPECT_EQ(b.gridLoading->childCount(), 0u);
  Step(60);
  EXPECT_EQ(firstDone, 1);  // it ran on, its destroyed cells harmless to it
  EXPECT_EQ(secondDone, 0);
  EXPECT_EQ(b.gridLoading->childCount(), 0u);
}

using PreFilled = BoardFixture;

// The group comes back without cells; the caller has to call Init and, where many are made,
// destroy it again.
SaveTile* MakeGroup(GameManager& g) {
  engine::GameObject* o = engine::Instantiate(engine::Resources::Load("Prefabs/Tile/SaveTile"), g.baseGrid.get());
  return o ? o->GetComponent<SaveTile>() : nullptr;
}

TEST_F(PreFilled, StartLevelsGiveTheirRowsEachWithOneToFiveHoles) {
  struct Case {
    int level, rows;
  };
  // Up to level 11 the listed levels give as many rows as their number; after that two levels
  // share a count, so 13 and 14 both give 12.
  const Case cases[] = {{0, 0},   {1, 1},   {5, 5},   {10, 10}, {11, 11}, {12, 11}, {13, 12},
                        {14, 12}, {15, 13}, {16, 13}, {17, 14}, {18, 14}, {19, 15}, {20, 15}};
  engine::Random::Seed(11);
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SaveTile* s = MakeGroup(gm());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, TileType::Save);
    s->Init(c.level);
    EXPECT_EQ(s->location, Location(0, 0));
    std::vector<std::set<int>> rows(25);
    for (const Location& l : s->cellOffsets) {
      ASSERT_GE(l.x, 0);
      ASSERT_LE(l.x, 9);
      // These bounds must hold before y is used as an index into rows.
      ASSERT_GE(l.y, 0);
      ASSERT_LT(l.y, c.rows);
      EXPECT_TRUE(rows[static_cast<size_t>(l.y)].insert(l.x).second) << "a cell twice";
    }
    for (int y = 0; y < c.rows; ++y) {
      // Five to nine cells in a row of ten are the one to five holes.
      EXPECT_GE(rows[static_cast<size_t>(y)].size(), 5u) << "row " << y;
      EXPECT_LE(rows[static_cast<size_t>(y)].size(), 9u) << "row " << y;  // never a full row
    }
    ExpectDrawnAtOffsets(*s);
    engine::DestroyImmediate(s->gameObject());
  }
}

TEST_F(PreFilled, HolesFollowTheirTableAndFallOnEveryColumn) {
  struct Case {
    int r, holes;
  };
  // Takes both ends of each band of draws. The bands hold 14, 5, 30, 40 and 10 of the 99 draws,
  // the shares used below.
  for (Case c : {Case{1, 1}, Case{14, 1}, Case{15, 2}, Case{19, 2}, Case{20, 3}, Case{49, 3}, Case{50, 4},
                 Case{89, 4}, Case{90, 5}, Case{99, 5}})
    EXPECT_EQ(SaveTile::HolesForDraw(c.r), c.holes) << c.r;

  engine::Random::Seed(12345);
  Build();
  std::vector<int> byHoles(6, 0), byColumn(10, 0);
  int rows = 0;
  for (int n = 0; n < 300; ++n) {
    SaveTile* s = MakeGroup(gm());
    // Level 20 gives 15 rows, so 300 groups make 4500 rows to count.
    s->Init(20);
    std::vector<std::vector<bool>> taken(15, std::vector<bool>(10, false));
    for (const Location& l : s->cellOffsets) taken[static_cast<size_t>(l.y)][static_cast<size_t>(l.x)] = true;
    for (const auto& row : taken) {
      int holes = 0;
      for (int x = 0; x < 10; ++x)
        if (!row[static_cast<size_t>(x)]) ++holes, ++byColumn[static_cast<size_t>(x)];
      ++byHoles[static_cast<size_t>(holes)];
      ++rows;
    }
    engine::DestroyImmediate(s->gameObject());
  }
  // Chi-square against 14, 5, 30, 40 and 10 in 99; 18.47 is the 0.1% bound for 4 degrees of freedom.
  const double chance[] = {0, 14 / 99.0, 5 / 99.0, 30 / 99.0, 40 / 99.0, 10 / 99.0};
  double chi = 0;
  // Starts at 1 because no full row is expected, and dividing by that zero would be meaningless;
  // the count for 0 is checked separately.
  for (int h = 1; h <= 5; ++h) {
    double expected = rows * chance[h];
    chi += (byHoles[static_cast<size_t>(h)] - expected) * (byHoles[static_cast<size_t>(h)] - expected) / expected;
  }
  EXPECT_EQ(byHoles[0], 0);
  EXPECT_LT(chi, 18.47);
  // Every column is as likely to be a hole: 27.88 is the 0.1% bound for 9 degrees of freedom.
  int total = 0;
  for (int n : byColumn) total += n;
  double columnChi = 0;
  for (int n : byColumn) columnChi += (n - total / 10.0) * (n - total / 10.0) / (total / 10.0);
  EXPECT_LT(columnChi, 27.88);
}

TEST_F(PreFilled, RestoredCellsAreDrawnAsGivenAndNeverFall) {
  StartToReady();
  SaveTile* s = MakeGroup(gm());
  // This Init takes the cells themselves, so no holes are drawn and the order given is kept.
  s->Init(std::vector<Location>{{0, 0}, {5, 3}, {9, 21}});
  EXPECT_EQ(s->cellOffsets, (std::vector<Location>{{0, 0}, {5, 3}, {9, 21}}));
  EXPECT_EQ(Shown(*s), "###");  // a cell above the well is not hidden
  ExpectDrawnAtOffsets(*s);
  Step(120);
  EXPECT_EQ(s->location, Location(0, 0));
  EXPECT_EQ(engine::Scheduler::Get().Count(s), 0u);  // its one-frame start-up is over
}

}  // namespace
