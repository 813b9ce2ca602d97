/*
 * Draws the block cell into a texture. Current holds one shared set, which stays empty until
 * something is assigned to it.
 */
#include "content/CellSprites.h"

#include "content/Look.h"

CellSprites CellSprites::Make(engine::Graphics* graphics) {
  CellSprites sprites;
  if (!graphics || !graphics->Ready()) return sprites;
  constexpr int kSize = 64;  // drawn large, scaled down when shown
  auto texture = std::make_shared<engine::Texture>(graphics->CreateRenderTarget(kSize, kSize));
  if (!texture->Valid()) return sprites;
  {
    engine::Graphics::TargetScope into(*graphics, texture.get());
    if (!into.ok()) return sprites;
    graphics->Clear({0.f, 0.f, 0.f, 0.f});
    // Both squares are centred in 64: 2 + 60 + 2 for the outline, 17 + 30 + 17 for the filled one.
    graphics->DrawRect({2.f, 2.f, kSize - 4.f, kSize - 4.f}, look::kInk, 6.f);
    graphics->FillRect({17.f, 17.f, kSize - 34.f, kSize - 34.f}, look::kInk);
  }
  sprites.blockCell = std::move(texture);
  return sprites;
}

CellSprites& CellSprites::Current() {
  static CellSprites sprites;
  return sprites;
}
