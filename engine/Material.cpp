/*
 * Keeps named colours in a list and paints gradients from them. A real colour change marks a
 * redraw, and the gradient looks its colours up at each draw, so it needs no notice of its own.
 */
#include "engine/Material.h"

#include "engine/GameObject.h"
#include "engine/Redraw.h"

namespace engine {

void Material::SetColor(std::string_view property, Color value) {
  for (auto& [name, color] : colors_)
    if (name == property) {
      // An equal value returns before the mark, so setting the same colour repeatedly causes no
      // redraw.
      if (color == value) return;
      color = value;
      Redraw::Mark();
      return;
    }
  colors_.emplace_back(std::string(property), value);
  Redraw::Mark();
}

Color Material::GetColor(std::string_view property, Color fallback) const {
  for (const auto& [name, color] : colors_)
    if (name == property) return color;
  return fallback;
}

bool Material::HasColor(std::string_view property) const {
  for (const auto& entry : colors_)
    if (entry.first == property) return true;
  return false;
}

void MaterialGradient::Draw(const DrawContext& ctx) {
  Vec3 s = gameObject()->lossyScale();
  RectF r = ctx.view.ToScreenRect(gameObject()->position(), {size.x * s.x, size.y * s.y});
  // Both side bars are added back: a design 100 wide at scale 2 with offset 30 gives 260.
  if (coverOutput)
    r = {0.f, 0.f, ctx.view.designWidth * ctx.view.scale + 2.f * ctx.view.offsetX,
         ctx.view.designHeight * ctx.view.scale + 2.f * ctx.view.offsetY};
  Color top = material ? material->GetColor(topProperty, color_) : color_;
  Color bottom = material ? material->GetColor(bottomProperty, color_) : color_;
  ctx.graphics.FillVerticalGradient(r, top, bottom);
}

}  // namespace engine
