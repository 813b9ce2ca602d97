#pragma once
#include <optional>

namespace engine {
class GameObject;
}

// The options panel's upper part on screens of unusual shape (taller than 2:1, or wider than
// 1.7:1 tall): scaled down and moved up, clear of the banner. Panels over it fit the same way, so
// they cover it exactly.
struct PanelFit {
  float scale = 1.f;
  float y = 0.f;
  // Nothing on the screens in between (the design's own shape).
  static std::optional<PanelFit> For(int width, int height);
  // Scales and places `top`; the design's own shape puts it back as built.
  static void Apply(engine::GameObject* top, int width, int height);
};
