// Which piece falls next: the uniform draw, the spawn, and the four-cell preview.
#include <string>
#include <vector>

#include "board/BaseTile.h"
#include "board/BoardMamager.h"
#include "board/TileI.h"
#include "board/TileL.h"
#include "board/TileLL.h"
#include "board/TileSquare.h"
#include "board/TileT.h"
#include "board/TileZ.h"
#include "board/TileZZ.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"

namespace {

struct Placement {
  Location spawn;
  int spawnRostate;  // -1: the shape's first state as it stands
  int previewRostate;
  Location previewOffset;
};

// By TileType value 0..6. The preview shows each kind in the state it spawns in.
const Placement kPlacements[7] = {
    {{4, 20}, 1, 1, {1, 1}},   // L
    {{4, 19}, 3, 3, {0, 0}},   // LL
    {{4, 20}, -1, 0, {1, 1}},  // Z
    {{4, 20}, -1, 0, {1, 1}},  // ZZ
    {{4, 20}, 2, 2, {1, 1}},   // T
    {{4, 19}, -1, 0, {1, 0}},  // Square
    {{4, 20}, 1, 1, {1, 1}},   // I
};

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

// The rotation state `rostate` of a kind, read from its shape data.
std::vector<Location> StateOf(TileType type, int rostate) {
  auto read = [rostate](auto&& shape) {
    shape.InitShape();
    return shape.childRostates[static_cast<size_t>(rostate)];
  };
  switch (type) {
    case TileType::L: return read(TileL{});
    case TileType::LL: return read(TileLL{});
    case TileType::Z: return read(TileZ{});
    case TileType::ZZ: return read(TileZZ{});
    case TileType::T: return read(TileT{});
    case TileType::Square: return read(TileSquare{});
    case TileType::I: return read(TileI{});
    default: return {};
  }
}

}  // namespace

void GameManager::RandomNextTile() {
  nextTileType = static_cast<TileType>(gameRandom.Range(0, GameConfig::MAX_SHAPE_TYPE_RANDOM));
  DrawPreview(nextTileType);
}

void GameManager::ReloadNextTile(TileType tileType) {
  nextTileType = ValidKind(tileType, "ReloadNextTile");
  DrawPreview(nextTileType);
}

void GameManager::LoadNextTile() {
  nextTileType = ValidKind(nextTileType, "LoadNextTile");
  currentTile = SpawnTile(nextTileType);
}

void GameManager::GenerateTile() { currentTile = RandomTile(); }

BaseTile* GameManager::RandomTile() {
  return SpawnTile(static_cast<TileType>(gameRandom.Range(0, GameConfig::MAX_SHAPE_TYPE_RANDOM)));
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
  const Placement& rule = kPlacements[static_cast<int>(piece->type)];
  piece->Init(rule.spawn);
  if (rule.spawnRostate >= 0) piece->SetRostate(rule.spawnRostate);
  return piece;
}

void GameManager::DrawPreview(TileType type) {
  if (!IsPieceKind(type)) return;
  const Placement& rule = kPlacements[static_cast<int>(type)];
  directionIndex = rule.previewRostate;
  const std::vector<Location> cells = StateOf(type, directionIndex);
  for (size_t i = 0; i < cells.size() && i < tileNext.size(); ++i) {
    engine::GameObject* cell = tileNext[i].get();
    if (!cell) continue;
    if (!cell->activeSelf()) cell->SetActive(true);
    engine::Vec2 p = BoardMamager::CalculatePosition(rule.previewOffset.x + cells[i].x, rule.previewOffset.y + cells[i].y);
    cell->localPosition({p.x, p.y, 0.f});
  }
}
