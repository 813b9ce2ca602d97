/*
 * Gives each piece kind its fixed name as text.
 */
#include "board/TileType.h"

const char* TileTypeName(TileType type) {
  switch (type) {
    case TileType::None: return "None";
    case TileType::L: return "L";
    case TileType::LL: return "LL";
    case TileType::Z: return "Z";
    case TileType::ZZ: return "ZZ";
    case TileType::T: return "T";
    case TileType::Square: return "Square";
    case TileType::I: return "I";
    case TileType::Save: return "Save";
  }
  // Reached by a value outside the enum, such as 8 cast to TileType.
  return "None";
}
