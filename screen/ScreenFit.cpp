#include "screen/ScreenFit.h"

#include <algorithm>

#include "engine/Drawable.h"

namespace {
engine::View2D Fitted(int width, int height) {
  engine::View2D view{ScreenFit::kDesignWidth, ScreenFit::kDesignHeight};
  view.Fit(width, std::max(1, height));
  return view;
}
}  // namespace

ScreenFit ScreenFit::For(int width, int height, int stripPixels) {
  const engine::View2D full = Fitted(width, height);
  const int above = std::max(1, height - std::max(0, stripPixels));
  const engine::View2D fitted = Fitted(width, above);
  ScreenFit fit;
  // Drawn through the full view, a design point must land where the view fitted above the strip
  // would put it; a tall screen then puts the console at the top instead of the middle.
  fit.scale = fitted.scale / full.scale;
  const float topBar = fitted.offsetY / fitted.scale;  // design units above the design, centred
  const float lift = std::max(0.f, topBar - kTopMargin);
  fit.offset.x = (fitted.offsetX - full.offsetX) / full.scale;
  fit.offset.y = kDesignHeight * (1.f - fit.scale) - (fitted.offsetY - full.offsetY) / full.scale +
                 lift * fit.scale;
  // The room left under the design once it moved up: the pad's.
  const float spare = topBar + lift;
  if (spare > 0.f) {
    fit.padScale = 1.f + kPadGrowth * std::min(1.f, spare / kPadGrowthRoom);
    fit.padDrop = spare * kPadDropShare;
  }
  return fit;
}
