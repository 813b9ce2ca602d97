#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/Ref.h"
#include "engine/Selectable.h"
#include "engine/TextField.h"

namespace engine {

class SaturationValueArea;
class HueBar;

// A colour picker: a saturation/value square for the current hue, a hue bar beside it, a
// hexadecimal text box (RRGGBB) and two swatches, the colour it started from and the one being
// picked. Every control follows every other at once. Mouse, touch and keyboard (Tab to a
// control; arrows move it; type six hex digits in the box).
class ColorPicker : public Component {
 public:
  // Builds the picker and its controls under `parent`; `square` is the side of the square in
  // world units; the rest is laid out around it.
  static ColorPicker* Create(GameObject* parent, std::string name, Vec2 localPosition, const WidgetStyle& style,
                             float square = 360.f);

  Ref<SaturationValueArea> svArea;
  Ref<HueBar> hueBar;
  Ref<TextField> hexField;
  Ref<Image> oldSwatch;  // the first comparison swatch: the colour before this edit
  Ref<Image> newSwatch;  // the colour being picked
  std::function<void(Color)> onValueChanged;

  Color CurrentColor() const;
  // Takes the colour and updates every control; runs onValueChanged, even for the colour it
  // already holds. The drags, keys and the box run it only when the colour changes.
  void CurrentColor(Color c);
  void OldColor(Color c);

  float hue() const { return h_; }
  float saturation() const { return s_; }
  float brightness() const { return v_; }
  void SetHue(float h);
  void SetSaturationValue(float s, float v);

  static Color FromHSV(float h, float s, float v, float a = 1.f);
  // Hue is left as `keepHue` where the colour has none (greys).
  static void ToHSV(Color c, float& h, float& s, float& v, float keepHue = 0.f);
  // Six hexadecimal digits (either case), nothing else; the colour is opaque.
  static std::optional<Color> ParseHex(std::string_view text);
  static std::string FormatHex(Color c);

 private:
  void Changed(bool updateHex);
  void OnHexChanged(const std::string& text);
  void OnHexEnd(const std::string& text);
  float h_ = 0.f, s_ = 0.f, v_ = 0.f, a_ = 1.f;
};

// The picker's square: saturation from left to right, value from bottom to top.
class SaturationValueArea : public Selectable {
 public:
  Ref<ColorPicker> picker;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool OnKey(int key) override;
  void Draw(const DrawContext& ctx) override;

 private:
  void Pick(Vec2 world);
  static constexpr int kSide = 128;  // texels; drawn stretched
  Texture texture_;
  float textureHue_ = -1.f;
  std::vector<std::uint8_t> pixels_;
};

// The picker's hue bar: red at the bottom, round the colour wheel to red again at the top.
class HueBar : public Selectable {
 public:
  Ref<ColorPicker> picker;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool OnKey(int key) override;
  void Draw(const DrawContext& ctx) override;

 private:
  void Pick(Vec2 world);
  static constexpr int kTexels = 180;
  Texture texture_;
};

}  // namespace engine
