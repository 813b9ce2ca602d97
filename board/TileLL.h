#pragma once
#include "board/BaseTile.h"

// The mirrored L: four states, a quarter turn counterclockwise each.
class TileLL : public BaseTile {
 public:
  void InitShape() override;
};
