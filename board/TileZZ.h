#pragma once
#include "board/BaseTile.h"

// The mirrored Z: two shapes, each stored twice.
class TileZZ : public BaseTile {
 public:
  void InitShape() override;
};
