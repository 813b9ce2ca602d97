/*
 * Picks a scale and height for an object from the screen's height-to-width ratio, then writes them
 * to its local transform.
 */
#include "screen/PanelFit.h"

#include "engine/GameObject.h"

std::optional<PanelFit> PanelFit::For(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // 720 x 1280 gives about 1.78, so nothing.
  const float r = static_cast<float>(height) / static_cast<float>(width);
  if (r >= 2.0f) return PanelFit{0.9f, 55.f};
  if (r < 1.7f) return PanelFit{0.85f, 80.f};
  return std::nullopt;
}

void PanelFit::Apply(engine::GameObject* top, int width, int height) {
  if (!top) return;
  const PanelFit fit = For(width, height).value_or(PanelFit{});
  top->localScale({fit.scale, fit.scale, fit.scale});
  top->localPosition({0.f, fit.y, 0.f});
}
