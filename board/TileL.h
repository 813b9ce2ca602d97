#pragma once
#include "board/BaseTile.h"

// The L: four states, a quarter turn counterclockwise each.
class TileL : public BaseTile {
 public:
  void InitShape() override;
};
