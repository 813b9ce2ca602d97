/*
 * Draws a tinted picture or a flat fill, then the border, which has its own alpha test.
 */
#include "engine/Image.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

void Image::Draw(const DrawContext& ctx) {
  Vec3 s = gameObject()->lossyScale();
  RectF r = ctx.view.ToScreenRect(gameObject()->position(), {size.x * s.x, size.y * s.y});
  if (sprite) {
    if (color_.a > 0.f) ctx.graphics.DrawTexture(*sprite, r, color_);
  } else if (color_.a > 0.f) {
    ctx.graphics.FillRect(r, color_);
  }
  // At least one pixel wide: 0.02 at scale 20 gives 0.4, raised to 1.
  if (outline > 0.f && outlineColor.a > 0.f)
    ctx.graphics.DrawRect(r, outlineColor, std::max(1.f, outline * ctx.view.scale * s.x));
}

}  // namespace engine
