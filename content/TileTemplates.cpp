/*
 * Hands the engine's resources one factory per piece name, each building a fresh object whose
 * shape component already has its type set.
 */
#include "content/TileTemplates.h"

#include <memory>

#include "board/SaveTile.h"
#include "board/TileI.h"
#include "board/TileL.h"
#include "board/TileLL.h"
#include "board/TileSquare.h"
#include "board/TileT.h"
#include "board/TileZ.h"
#include "board/TileZZ.h"
#include "engine/Resources.h"

namespace {

template <class T>
void RegisterPiece(const char* name, TileType type) {
  // The lambda keeps the pointer, not the characters, so the name must stay valid as long as the
  // factory can run. The string literals passed below live for the whole process.
  engine::Resources::Register(std::string("Prefabs/Tile/") + name, [name, type] {
    auto o = std::make_unique<engine::GameObject>(name);
    o->AddComponent<T>()->type = type;
    return o;
  });
}

}  // namespace

void RegisterTileTemplates() {
  RegisterPiece<TileL>("TileL", TileType::L);
  RegisterPiece<TileLL>("TileLL", TileType::LL);
  RegisterPiece<TileZ>("TileZ", TileType::Z);
  RegisterPiece<TileZZ>("TileZZ", TileType::ZZ);
  RegisterPiece<TileT>("TileT", TileType::T);
  RegisterPiece<TileSquare>("TileSquare", TileType::Square);
  RegisterPiece<TileI>("TileI", TileType::I);
  RegisterPiece<SaveTile>("SaveTile", TileType::Save);  // its cell list starts empty
}
