#pragma once
#include <functional>

#include "engine/Selectable.h"

namespace engine {

// A horizontal slider. The value stays within [minValue, maxValue] and, with wholeNumbers, on
// whole numbers. Its change handler runs whenever the value changes, by a drag, a key or code.
// Drag or press along the track; Left/Down and Right/Up step it when focused.
class Slider : public Selectable {
 public:
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  std::function<void(float)> onValueChanged;

  float value() const { return value_; }
  void value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool OnKey(int key) override;
  void Draw(const DrawContext& ctx) override;

 private:
  void Set(float v, bool notify);
  void SetFromWorldX(float worldX);
  float Knob() const { return size.y; }  // the knob is a square as tall as the slider
  float value_ = 0.f;
};

}  // namespace engine
