#pragma once
#include <memory>

#include "engine/Graphics.h"

// The classic handheld block cell, drawn once into a texture: an outlined square with a smaller
// filled square inside, in LCD ink. Tinted white it shows as is; tinted with alpha it fades.
struct CellSprites {
  std::shared_ptr<const engine::Texture> blockCell;

  // Without graphics (logic-only tests) the sprites stay empty and cells draw nothing.
  static CellSprites Make(engine::Graphics* graphics);
  static CellSprites& Current();
};
