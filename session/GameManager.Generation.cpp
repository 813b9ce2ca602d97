// Which piece falls next: the uniform draw, the spawn, and the four-cell preview.
#include <string>
#include <vector>

#include "board/BaseTile.h"
#include "board/BoardManager.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "rules/Pieces.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"

namespace {

bool IsPieceKind(TileType type) {
  const int v = static_cast<int>(type);
  return v >= 0 && v < GameConfig::MAX_SHAPE_TYPE_RANDOM;
}

// Only a damaged saved game can bring another kind here; it becomes an L (the kind a fresh
// controller starts with) rather than an index off the tables.
TileType ValidKind(TileType type, const char* where) {
  if (IsPieceKind(type)) return type;
  engine::Log::Error(std::string(where) + ": no piece of type " + std::to_string(static_cast<int>(type)) +
                     ", an L is used instead");
  return TileType::L;
}

const rules::Placement& PlacementOf(TileType type) { return rules::PlacementOf(static_cast<rules::PieceKind>(type)); }

}  // namespace

// The rules' generator draws the preview's kind; the rules spawn it when a landing is over.
void GameManager::RandomNextTile() {
  rules_.DrawNextKind();
  DrawPreview(NextTileType());
}

void GameManager::ReloadNextTile(TileType tileType) {
  rules_.SetNextKind(static_cast<rules::PieceKind>(ValidKind(tileType, "ReloadNextTile")));
  DrawPreview(NextTileType());
}

// The previewed kind made the falling piece by hand (a restored game's piece); the rules take it
// over as it is when it starts.
void GameManager::LoadNextTile() {
  rules_.SetNextKind(static_cast<rules::PieceKind>(ValidKind(NextTileType(), "LoadNextTile")));
  currentTile = SpawnTile(NextTileType());
}

void GameManager::GenerateTile() { currentTile = RandomTile(); }

BaseTile* GameManager::RandomTile() {
  return SpawnTile(static_cast<TileType>(rules_.random().Range(0, GameConfig::MAX_SHAPE_TYPE_RANDOM)));
}

BaseTile* GameManager::SpawnTile(TileType type) {
  auto found = dicTile.find(type);
  engine::GameObject* o = found != dicTile.end() ? engine::Instantiate(found->second, baseGrid.get()) : nullptr;
  BaseTile* piece = o ? o->GetComponent<BaseTile>() : nullptr;
  if (!piece) {
    engine::Log::Error(std::string("No piece template for type ") + TileTypeName(type));
    if (o) engine::DestroyImmediate(o);
    return nullptr;
  }
  // The spawn rule follows the kind the template carries.
  if (!IsPieceKind(piece->type)) {
    engine::Log::Error(std::string("The piece template for ") + TileTypeName(type) + " carries the type " +
                       TileTypeName(piece->type));
    engine::DestroyImmediate(o);  // a piece without cells would fall through the floor
    return nullptr;
  }
  const rules::Placement& rule = PlacementOf(piece->type);
  piece->Init({rule.spawn.x, rule.spawn.y});
  if (rule.spawnState >= 0) piece->SetRotation(rule.spawnState);
  return piece;
}

void GameManager::DrawPreview(TileType type) {
  if (!IsPieceKind(type)) return;
  const rules::Placement& rule = PlacementOf(type);
  directionIndex = rule.previewState;
  const rules::PieceState& cells = rules::ShapeOf(static_cast<rules::PieceKind>(type)).states[static_cast<size_t>(directionIndex)];
  for (size_t i = 0; i < cells.size() && i < tileNext.size(); ++i) {
    engine::GameObject* cell = tileNext[i].get();
    if (!cell) continue;
    if (!cell->activeSelf()) cell->SetActive(true);
    engine::Vec2 p = BoardManager::CalculatePosition(rule.previewOffset.x + cells[i].x, rule.previewOffset.y + cells[i].y);
    cell->localPosition({p.x, p.y, 0.f});
  }
}
