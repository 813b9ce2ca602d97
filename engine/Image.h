#pragma once
#include <memory>

#include "engine/Color.h"
#include "engine/Drawable.h"
#include "engine/Graphics.h"

namespace engine {

// A flat image: its colour over its rect, or a picture tinted by it, with an optional border.
// The colour swatches of the panels are these.
class Image : public Drawable {
 public:
  std::shared_ptr<const Texture> sprite;  // none: a solid fill
  Color outlineColor{0.f, 0.f, 0.f, 0.f};
  float outline = 0.f;  // border width in world units, inside the rect

  void Draw(const DrawContext& ctx) override;
};

}  // namespace engine
