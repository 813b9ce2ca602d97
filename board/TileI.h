#pragma once
#include "board/BaseTile.h"

// The bar: upright and flat, each stored twice.
class TileI : public BaseTile {
 public:
  void InitShape() override;
};
