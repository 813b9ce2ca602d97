#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/BaseTile.h"
#include "board/SaveTile.h"
#include "engine/Drawable.h"
#include "engine/Resources.h"
#include "services/AudioManager.h"
#include "support/GameFixture.h"

// The real scene with helpers to put pieces and landed cells exactly where a case needs them.
class BoardFixture : public GameFixture {
 protected:
  static std::string PathOf(TileType type) { return std::string("Prefabs/Tile/Tile") + TileTypeName(type); }

  // The idle screen is up (the intro is over), then a game is marked as being played on an
  // empty board, with no automatic level-up unless a case asks for it.
  void ToPlaying() {
    StartToReady();
    GameManager& g = gm();
    g.AutoLevelUp(0);
    g.LevelSpeed(1);
    g.gameState = GameState::Playing;
    g.Score(0);
  }

  // A piece placed at `at` (optionally in state `state`), made the falling piece, not yet started:
  // its fall loop begins at the next frame.
  BaseTile* Make(TileType type, Location at, int state = -1) {
    engine::GameObject* o = engine::Instantiate(engine::Resources::Load(PathOf(type)), gm().baseGrid.get());
    EXPECT_NE(o, nullptr);
    BaseTile* t = o ? o->GetComponent<BaseTile>() : nullptr;
    if (!t) return nullptr;
    t->Init(at);
    if (state >= 0) t->SetRotation(state);
    gm().currentTile = t;
    return t;
  }

  // Landed cells, as a game with pre-filled rows has them.
  SaveTile* AddCells(std::vector<Location> cells) {
    engine::GameObject* o = engine::Instantiate(engine::Resources::Load("Prefabs/Tile/SaveTile"), gm().baseGrid.get());
    SaveTile* s = o->GetComponent<SaveTile>();
    s->Init(std::move(cells));
    for (const Location& c : s->cellOffsets)
      if (c.y <= 19) gm().tileFilled[c.x][c.y] = true;
    gm().tiles.emplace_back(s);
    return s;
  }

  // Replaces the falling piece by an upright I over a column 0 stacked to row 15: it lands on
  // rows 16..19 and tops the game out.
  void TopOutNow() {
    GameManagerProbe::RemoveAllTile(gm());
    for (auto& column : gm().tileFilled) column.fill(false);
    std::vector<Location> cells;
    for (int y = 0; y <= 15; ++y) cells.emplace_back(0, y);
    AddCells(cells);
    Make(TileType::I, {0, 22})->FastMoveDown();
    ASSERT_EQ(gm().gameState, GameState::Gameover);
  }

  // Every cell of columns `from`..`to` in row y.
  static void Row(std::vector<Location>& cells, int y, int from = 0, int to = 9) {
    for (int x = from; x <= to; ++x) cells.emplace_back(x, y);
  }

  void ClearBoard() {
    GameManagerProbe::RemoveAllTile(gm());
    for (auto& column : gm().tileFilled) column.fill(false);
    gm().isMatch = false;
    gm().IsFastMoveDown = false;
    gm().Score(0);
    Step(1);
  }

  static std::vector<Location> BoardCells(const BaseTile& t) {
    std::vector<Location> out;
    for (const Location& c : t.cellOffsets) out.emplace_back(t.location.x + c.x, t.location.y + c.y);
    return out;
  }
  // '#' for a shown cell, '.' for a hidden one, in child order.
  static std::string Shown(const BaseTile& t) {
    std::string s;
    for (size_t i = 0; i < t.gameObject()->childCount(); ++i) s += t.gameObject()->GetChild(i)->activeSelf() ? '#' : '.';
    return s;
  }
  static float Alpha(const BaseTile& t, size_t child) {
    return t.gameObject()->GetChild(child)->GetComponent<engine::SpriteRenderer>()->color().a;
  }
  // Each child cell is drawn at its offset and the piece at its origin.
  static void ExpectDrawnAtOffsets(const BaseTile& t) {
    ASSERT_EQ(t.gameObject()->childCount(), t.cellOffsets.size());
    engine::Vec2 o = BoardManager::CalculatePosition(t.location);
    EXPECT_FLOAT_EQ(t.gameObject()->localPosition().x, o.x);
    EXPECT_FLOAT_EQ(t.gameObject()->localPosition().y, o.y);
    for (size_t i = 0; i < t.cellOffsets.size(); ++i) {
      engine::Vec2 p = BoardManager::CalculatePosition(t.cellOffsets[i]);
      EXPECT_FLOAT_EQ(t.gameObject()->GetChild(i)->localPosition().x, p.x) << "cell " << i;
      EXPECT_FLOAT_EQ(t.gameObject()->GetChild(i)->localPosition().y, p.y) << "cell " << i;
    }
  }

  // The occupancy grid holds exactly the landed cells of the well, and nothing above it.
  void ExpectGridMirrorsLandedCells() {
    GameManager& g = gm();
    std::set<std::pair<int, int>> landed;
    for (const auto& ref : g.tiles) {
      ASSERT_TRUE(ref);
      ASSERT_EQ(ref->gameObject()->childCount(), ref->cellOffsets.size());
      for (const Location& c : BoardCells(*ref))
        if (c.y <= 19) landed.insert({c.x, c.y});
    }
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 25; ++y)
        ASSERT_EQ(g.tileFilled[x][y], landed.count({x, y}) == 1) << "cell " << x << "," << y;
  }

  std::vector<SFXType> SoundsSince(size_t before) {
    auto all = AudioManager::instance()->PlayedSFX();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
  }
  size_t SoundCount() { return AudioManager::instance()->PlayedSFX().size(); }
};

inline std::ostream& operator<<(std::ostream& os, const Location& l) { return os << l.ToString(); }
