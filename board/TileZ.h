#pragma once
#include "board/BaseTile.h"

// The Z: two shapes, each stored twice.
class TileZ : public BaseTile {
 public:
  void InitShape() override;
};
