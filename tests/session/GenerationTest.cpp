/*
 * Checks how pieces are chosen, previewed and spawned. A test loads a known kind with
 * ReloadNextTile, which fills the four preview cells, then calls LoadNextTile to turn that preview
 * into currentTile, and compares cells, rotation state and parent with tables. Other tests feed in
 * kinds outside the valid range, measure the random draws statistically, and follow a started game
 * through its first two pieces. The two helpers turn tile offsets and preview positions into
 * integer cells, so both can be compared with plain lists of Location.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/BaseTile.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

namespace {

using Generation = GameFixture;

// Adds each offset to the tile's location and keeps the offsets' order, so a comparison with a
// table also checks which child holds which cell.
std::vector<Location> BoardCells(const BaseTile& t) {
  std::vector<Location> out;
  for (const Location& c : t.cellOffsets) out.emplace_back(t.location.x + c.x, t.location.y + c.y);
  return out;
}

// The preview cells, in cell units of the preview area.
std::vector<Location> PreviewCells(const GameManager& g) {
  std::vector<Location> out;
  for (const auto& cell : g.tileNext) {
    // Preview cells sit 0.25 apart, so a position of 0.5 becomes cell 2. Rounding rather than
    // truncating keeps a value such as 0.4999 from falling to cell 1.
    engine::Vec3 p = cell->localPosition();
    out.emplace_back(static_cast<int>(std::lround(p.x / 0.25f)), static_cast<int>(std::lround(p.y / 0.25f)));
  }
  return out;
}

TEST_F(Generation, EveryKindSpawnsAtItsPlaceInItsStateAndTheCellsInChildOrder) {
  struct Case {
    TileType type;
    Location origin;
    int rotationState;
    std::vector<Location> cells;
  };
  const Case cases[] = {
      {TileType::L, {4, 20}, 1, {{4, 20}, {5, 20}, {3, 20}, {5, 19}}},
      {TileType::LL, {4, 19}, 3, {{5, 20}, {6, 20}, {4, 20}, {4, 19}}},
      {TileType::Z, {4, 20}, 0, {{4, 20}, {3, 20}, {4, 19}, {5, 19}}},
      {TileType::ZZ, {4, 20}, 0, {{4, 20}, {5, 20}, {4, 19}, {3, 19}}},
      {TileType::T, {4, 20}, 2, {{4, 20}, {4, 19}, {3, 20}, {5, 20}}},
      {TileType::Square, {4, 19}, 0, {{4, 19}, {4, 20}, {5, 19}, {5, 20}}},
      {TileType::I, {4, 20}, 1, {{4, 20}, {3, 20}, {5, 20}, {6, 20}}},
  };
  GameManager& g = gm();
  for (const Case& c : cases) {
    SCOPED_TRACE(TileTypeName(c.type));
    // The spawn takes its kind from the preview, so the kind has to be loaded there first.
    g.ReloadNextTile(c.type);
    g.LoadNextTile();
    ASSERT_TRUE(g.currentTile);
    const BaseTile& t = *g.currentTile;
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.location, c.origin);
    EXPECT_EQ(t.rotationIndex, c.rotationState);
    EXPECT_EQ(BoardCells(t), c.cells);
    EXPECT_EQ(t.gameObject()->parent(), g.baseGrid.get());
    // Fatal on a mismatch, because the loop below indexes children 0 to 3.
    ASSERT_EQ(t.gameObject()->childCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      engine::Vec2 p = BoardManager::CalculatePosition(t.cellOffsets[i]);
      EXPECT_FLOAT_EQ(t.gameObject()->GetChild(i)->localPosition().x, p.x);
      EXPECT_FLOAT_EQ(t.gameObject()->GetChild(i)->localPosition().y, p.y);
    }
    EXPECT_EQ(g.NextTileType(), c.type);  // spawning leaves the preview alone
  }
}

TEST_F(Generation, ThePreviewShowsTheSpawnStateAtItsOffset) {
  struct Case {
    TileType type;
    int direction;
    std::vector<Location> cells;
  };
  const Case cases[] = {
      {TileType::L, 1, {{1, 1}, {2, 1}, {0, 1}, {2, 0}}},      {TileType::LL, 3, {{1, 1}, {2, 1}, {0, 1}, {0, 0}}},
      {TileType::Z, 0, {{1, 1}, {0, 1}, {1, 0}, {2, 0}}},      {TileType::ZZ, 0, {{1, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {TileType::T, 2, {{1, 1}, {1, 0}, {0, 1}, {2, 1}}},      {TileType::Square, 0, {{1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {TileType::I, 1, {{1, 1}, {0, 1}, {2, 1}, {3, 1}}},
  };
  GameManager& g = gm();
  ASSERT_EQ(g.tileNext.size(), 4u);
  for (const Case& c : cases) {
    SCOPED_TRACE(TileTypeName(c.type));
    // One cell is hidden first, so the last check of the loop passes only if the reload switches
    // it on again.
    g.tileNext[2]->SetActive(false);
    g.ReloadNextTile(c.type);
    EXPECT_EQ(g.NextTileType(), c.type);
    EXPECT_EQ(g.DirectionIndex(), c.direction);
    EXPECT_EQ(PreviewCells(g), c.cells);
    for (const auto& cell : g.tileNext) EXPECT_TRUE(cell->activeSelf());
  }
}

TEST_F(Generation, ADamagedKindFallsBackToAnLWithAnError) {
  GameManager& g = gm();
  for (int bad : {-1, 7, 9, -40, 1000}) {
    SCOPED_TRACE(bad);
    // Starting from T means the L found afterwards must come from the fallback and not from the
    // previous round.
    g.ReloadNextTile(TileType::T);
    engine::LogCapture log;
    g.ReloadNextTile(static_cast<TileType>(bad));
    EXPECT_EQ(g.NextTileType(), TileType::L);
    EXPECT_EQ(g.DirectionIndex(), 1);
    EXPECT_TRUE(log.Contains("ReloadNextTile")) << (log.Lines().empty() ? "" : log.Lines().front());
  }
}

TEST_F(Generation, DrawsAreUniformAndIndependent) {
  engine::Random::Seed(99);
  GameManager& g = gm();
  constexpr int kDraws = 14000;
  std::vector<int> count(7, 0);
  int repeats = 0;
  TileType last = TileType::None;
  for (int i = 0; i < kDraws; ++i) {
    g.RandomNextTile();
    TileType t = g.NextTileType();
    int v = static_cast<int>(t);
    // Both range checks are fatal because v indexes the seven counters next.
    ASSERT_GE(v, 0);
    ASSERT_LT(v, GameConfig::MAX_SHAPE_TYPE_RANDOM);
    ++count[static_cast<size_t>(v)];
    if (t == last) ++repeats;
    last = t;
  }
  // Chi-square with 6 degrees of freedom; 22.46 is its 0.1% bound.
  double chi = 0, expected = kDraws / 7.0;
  // Each kind is expected 2000 times in 14000 draws; a count of 2100 would add 100 * 100 / 2000 =
  // 5 to the sum.
  for (int n : count) chi += (n - expected) * (n - expected) / expected;
  EXPECT_LT(chi, 22.46);
  // No bag and no repeat avoidance: the same kind follows itself one time in seven.
  double meanRepeats = (kDraws - 1) / 7.0, sd = std::sqrt((kDraws - 1) * (1 / 7.0) * (6 / 7.0));
  // The 13999 neighbouring pairs give a mean near 2000 and a deviation near 41.4, so about 1835 to
  // 2165 repeats pass.
  EXPECT_NEAR(repeats, meanRepeats, 4 * sd);
}

TEST_F(Generation, RandomTileSpawnsWithoutTouchingTheFallingPieceOrThePreview) {
  engine::Random::Seed(5);
  GameManager& g = gm();
  g.ReloadNextTile(TileType::Z);
  g.LoadNextTile();
  // Kept to compare by address: RandomTile must leave currentTile the same object, and
  // GenerateTile must then replace it.
  engine::Ref<BaseTile> current = g.currentTile;
  const std::vector<Location> preview = PreviewCells(g);
  BaseTile* other = GameManagerProbe::RandomTile(g);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(g.currentTile.get(), current.get());
  EXPECT_EQ(g.NextTileType(), TileType::Z);
  EXPECT_EQ(PreviewCells(g), preview);
  EXPECT_EQ(other->cellOffsets.size(), 4u);
  // Only x is fixed for a random kind; the spawn row is 19 or 20 depending on the kind.
  EXPECT_EQ(other->location.x, 4);
  g.GenerateTile();
  ASSERT_TRUE(g.currentTile);
  EXPECT_NE(g.currentTile.get(), current.get());
  EXPECT_EQ(g.currentTile->gameObject()->parent(), g.baseGrid.get());
}

TEST_F(Generation, TheFirstTwoPiecesOfAGameAreThePreviewedKind) {
  StartToReady();
  GameManager& g = gm();
  g.AutoLevelUp(0);
  g.QuickDown(1);
  const TileType shown = g.NextTileType();
  GameManagerProbe::Play(g);
  ASSERT_TRUE(g.currentTile);
  EXPECT_EQ(g.currentTile->type, shown);
  // Play spawns from the preview without drawing a new kind, which is why the second piece repeats
  // the first.
  EXPECT_EQ(g.NextTileType(), shown);
  engine::Ref<BaseTile> first = g.currentTile;
  g.OnUpButtonDown();  // quick drop
  Step(7);
  ASSERT_TRUE(g.currentTile);
  EXPECT_NE(g.currentTile.get(), first.get());
  EXPECT_EQ(g.currentTile->type, shown);
}

}  // namespace
