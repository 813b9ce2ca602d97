#pragma once
#include "board/BaseTile.h"

// The T: four states, a quarter turn counterclockwise each.
class TileT : public BaseTile {
 public:
  void InitShape() override;
};
