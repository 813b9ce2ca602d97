#include "screen/ScreenFit.h"

#include <algorithm>

#include "engine/Drawable.h"
#include "engine/Screen.h"

namespace {
engine::View2D Fitted(int width, int height) {
  engine::View2D view{ScreenFit::kDesignWidth, ScreenFit::kDesignHeight};
  view.Fit(width, std::max(1, height));
  return view;
}

// Design points (x, y from the top) turned y-up.
engine::Vec2 At(float x, float yFromTop) { return {x, ScreenFit::kDesignHeight - yFromTop}; }

// The sideways pieces, in design units. The LCD: the bezel with a rim of body around it.
constexpr float kLcdWidth = 640.f, kLcdHeight = 716.f, kLcdCentreY = 420.f;
// A column beside it: a row of small keys (their squares of presses, captions inside) over the
// pad, or over the rotate key; the pad's and the rotate key's centres lie at the same height.
constexpr float kColumnWidth = 346.f, kColumnHeight = 482.f;
constexpr float kRowCentre = 53.f, kPadCentre = 305.f;
// Keys drawn at least this many output pixels a unit per CSS pixel: 18-unit captions stay 10
// CSS pixels tall, the 106-unit squares of presses 59; and at most this.
constexpr float kKeysAtLeast = 0.56f, kKeysAtMost = 1.f;
constexpr float kLcdGivesUp = 0.65f;  // the smallest share of its height the LCD keeps for them
constexpr float kMarginCss = 10.f;  // from the screen's edges, and between the LCD and the keys
}  // namespace

bool ScreenFit::Short(int width, int height, float pixelsPerPoint) {
  return width > height && static_cast<float>(height) / std::max(0.01f, pixelsPerPoint) < kShortHeight;
}

ScreenFit ScreenFit::For(int width, int height, int stripPixels) {
  return For(width, height, stripPixels, engine::Screen::pixelRatio());
}

ScreenFit ScreenFit::Whole(int width, int height, int stripPixels) {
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

ScreenFit ScreenFit::For(int width, int height, int stripPixels, float pixelsPerPoint) {
  if (!Short(width, height, pixelsPerPoint)) return Whole(width, height, stripPixels);
  // Laid out in output pixels (y down), then turned into the console's units.
  const float ppc = std::max(0.01f, pixelsPerPoint);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(std::max(1, height - std::max(0, stripPixels)));
  const float m = kMarginCss * ppc;
  const float across = std::max(1.f, w - 4.f * m);
  // Pixels a unit: `lcd` for the LCD, `keys` for every key.
  float lcd = std::max(0.01f, (h - 2.f * m) / kLcdHeight);
  const float keysTall = std::max(0.01f, std::min((h - 2.f * m) / kColumnHeight, kKeysAtMost * ppc));
  float keys = std::min(keysTall, (across - kLcdWidth * lcd) / (2.f * kColumnWidth));
  if (keys < kKeysAtLeast * ppc) {
    // Too narrow for both at full size: the LCD gives up some of its size for the keys, and
    // past that both give up the same share.
    const float wanted = std::min(keysTall, kKeysAtLeast * ppc);
    const float rest = (across - 2.f * kColumnWidth * wanted) / kLcdWidth;
    if (rest >= kLcdGivesUp * lcd) {
      lcd = rest;
      keys = wanted;
    } else {
      const float t = std::min(1.f, across / (kLcdWidth * lcd + 2.f * kColumnWidth * wanted));
      lcd *= t;
      keys = wanted * t;
    }
  }

  const engine::View2D full = Fitted(width, height);
  ScreenFit fit;
  fit.sideways = true;
  fit.scale = lcd / full.scale;
  // The LCD's middle at the middle of the room above the strip.
  const engine::Vec2 middle = full.ToWorld(w * 0.5f, h * 0.5f);
  const engine::Vec2 lcdCentre = At(360.f, kLcdCentreY);
  fit.offset = {middle.x - lcdCentre.x * fit.scale, middle.y - lcdCentre.y * fit.scale};
  fit.keyScale = keys / lcd;
  const ScreenFit whole = Whole(width, height, stripPixels);
  fit.panelScale = whole.scale / fit.scale;
  fit.panelOffset = {(whole.offset.x - fit.offset.x) / fit.scale, (whole.offset.y - fit.offset.y) / fit.scale};

  // An output pixel to the console's units.
  auto canvas = [&](float px, float py) {
    const engine::Vec2 world = full.ToWorld(px, py);
    return engine::Vec2{(world.x - fit.offset.x) / fit.scale, (world.y - fit.offset.y) / fit.scale};
  };
  const float lcdHalf = kLcdWidth * lcd * 0.5f;
  const float leftX = (m + (w * 0.5f - lcdHalf - m)) * 0.5f;
  const float rightX = ((w * 0.5f + lcdHalf + m) + (w - m)) * 0.5f;
  const float top = (h - kColumnHeight * keys) * 0.5f;
  fit.smallLeft = {At(180.f, 824.f), canvas(leftX, top + kRowCentre * keys)};
  fit.pad = {At(200.f, 1074.f), canvas(leftX, top + kPadCentre * keys)};
  fit.smallRight = {At(480.f, 824.f), canvas(rightX, top + kRowCentre * keys)};
  fit.rotate = {At(540.f, 1074.f), canvas(rightX, top + kPadCentre * keys)};
  return fit;
}
