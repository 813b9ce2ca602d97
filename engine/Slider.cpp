/*
 * Turns pointer positions and arrow keys into a bounded value and draws it as a track with a knob.
 * All changes end in Set, which limits and rounds the value, requests a redraw and, when asked,
 * calls the change handler. Drawing works back from the stored value through normalizedValue.
 */
#include "engine/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/InputEvent.h"
#include "engine/Redraw.h"

namespace engine {

// An empty or reversed range gives 0 instead of a division by zero or a negative span.
float Slider::normalizedValue() const {
  if (maxValue <= minValue) return 0.f;
  return (value_ - minValue) / (maxValue - minValue);
}

void Slider::Set(float v, bool notify) {
  // NaN would pass through the clamp and then differ from itself on every comparison, so it is
  // refused here.
  if (!std::isfinite(v)) return;
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // Compared after clamping and rounding, so a drag within one whole step does not call the
  // handler again.
  if (v == value_) return;
  value_ = v;
  Redraw::Mark();
  if (notify && onValueChanged) {
    // Calling a copy keeps the function alive if the handler assigns a new onValueChanged while it
    // runs.
    auto handler = onValueChanged;
    handler(value_);
  }
}

void Slider::SetFromWorldX(float worldX) {
  RectF box = WorldBox();
  float knob = Knob() * gameObject()->lossyScale().y;
  // The knob's centre travels from half a knob inside the left edge to half a knob inside the
  // right. For a box 200 wide with a knob of 40 the span is 160, and a press 60 from the left
  // gives (60 - 20) / 160 = 0.25.
  float span = box.w - knob;
  if (span <= 0.f) return;
  float t = std::clamp((worldX - box.x - knob * 0.5f) / span, 0.f, 1.f);
  value(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (interactable) SetFromWorldX(e.world.x);
}

void Slider::OnDrag(const PointerEvent& e) {
  if (interactable) SetFromWorldX(e.world.x);
}

bool Slider::OnKey(int key) {
  if (!interactable) return false;
  // Ten presses cross the range, so 0 to 1 moves by 0.1.
  float step = wholeNumbers ? 1.f : (maxValue - minValue) / 10.f;
  if (key == Key::Left || key == Key::Down) {
    value(value_ - step);
    return true;
  }
  if (key == Key::Right || key == Key::Up) {
    value(value_ + step);
    return true;
  }
  return false;
}

void Slider::Draw(const DrawContext& ctx) {
  RectF r = ScreenRect(ctx);
  Color ink = style.ink;
  if (!interactable) ink.a *= 0.4f;
  float knob = r.h;
  float left = r.x + knob * 0.5f, right = r.x + r.w - knob * 0.5f;
  float cy = r.y + r.h * 0.5f;
  float t = normalizedValue();
  float kx = left + (right - left) * t;

  // Every whole position is a faint tick, like the unlit segments of the display.
  if (wholeNumbers && maxValue > minValue && maxValue - minValue <= 40.f) {
    // The surrounding limit of 40 keeps the ticks from merging into a solid band.
    int steps = static_cast<int>(std::lround(maxValue - minValue));
    float tick = std::max(1.f, Px(ctx, 2.f)), th = r.h * 0.22f;
    for (int i = 0; i <= steps; ++i) {
      float x = left + (right - left) * static_cast<float>(i) / static_cast<float>(steps);
      // Half a pixel of slack keeps the tick under the knob lit despite float rounding.
      bool lit = x <= kx + 0.5f;
      ctx.graphics.FillRect({x - tick * 0.5f, r.y + r.h - th, tick, th}, lit ? ink : style.faint);
    }
  }
  float track = std::max(2.f, Px(ctx, 6.f));
  ctx.graphics.FillRect({left, cy - track * 0.5f, right - left, track}, style.faint);
  ctx.graphics.FillRect({left, cy - track * 0.5f, kx - left, track}, ink);

  // The knob is a lit block cell: an outer square with a filled square inside.
  float k = knob * 0.8f;
  RectF outer{kx - k * 0.5f, cy - k * 0.5f, k, k};
  ctx.graphics.FillRect(outer, style.paper);
  ctx.graphics.DrawRect(outer, ink, std::max(2.f, k * 0.12f));
  float inner = k * 0.44f;
  ctx.graphics.FillRect({kx - inner * 0.5f, cy - inner * 0.5f, inner, inner}, ink);
}

}  // namespace engine
