#pragma once
#include "board/BaseTile.h"

// The square: five identical states, so turning it only advances the index.
class TileSquare : public BaseTile {
 public:
  void InitShape() override;
};
