/*
 * Numbers the piece kinds explicitly, with None as the one negative value.
 */
#pragma once
#include <cstdint>

enum class TileType : int32_t {
  None = -1,
  L = 0,
  LL = 1,
  Z = 2,
  ZZ = 3,
  T = 4,
  Square = 5,
  I = 6,
  Save = 7,  // pre-filled or restored cells
};

const char* TileTypeName(TileType type);
