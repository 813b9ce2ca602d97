#include "board/SaveTile.h"

#include <utility>

#include "board/BoardManager.h"
#include "board/PieceHost.h"
#include "rules/Prefill.h"
#include "rules/Random.h"
#include "rules/Scoring.h"
#include "services/Util.h"

int SaveTile::RowsForLevel(int level) { return rules::PrefilledRows(level); }
int SaveTile::HolesForDraw(int r) { return rules::HolesForDraw(r); }

void SaveTile::Init(std::vector<Location> cells) {
  SetLocation({0, 0});
  cellOffsets = std::move(cells);
  CreateCells();
}

void SaveTile::Init(int level) {
  SetLocation({0, 0});
  // The game's own generator: a replay brings the same rows back.
  PieceHost* host = Host();
  rules::RandomStream outsideAGame;
  rules::PrefilledCells(host ? host->GameRandom() : outsideAGame, level, cellOffsets);
  CreateCells();
}

// Restored cells above the well are drawn as they are: a group never applies the hidden rows.
void SaveTile::CreateCells() {
  for (const Location& cell : cellOffsets) {
    engine::GameObject* o = engine::Instantiate(BoardManager::instance()->blockCellTemplate, gameObject());
    if (!o) return;
    tileTransform = o;
    engine::Vec2 p = BoardManager::CalculatePosition(cell);
    o->localPosition({p.x, p.y, 0.f});
    o->localScale({1.f, 1.f, 1.f});
  }
}

void SaveTile::Start() { StartCoroutine(WaitOneFrame()); }

engine::Routine SaveTile::WaitOneFrame() { co_await engine::NextFrame(); }
