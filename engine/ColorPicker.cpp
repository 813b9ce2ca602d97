/*
 * Builds a colour picker and keeps its controls in step with one shared state: the hue,
 * saturation, value and alpha in ColorPicker. A pointer or key on the square or the bar goes
 * through Pick or OnKey to SetSaturationValue or SetHue, and a typed code goes through
 * OnHexChanged. These paths store the new values, call Changed to refresh the swatch and mark a
 * redraw, and may then run onValueChanged. The square and the bar keep no copy of the pick; they
 * read it from the picker when drawn.
 */
#include "engine/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/InputEvent.h"
#include "engine/Redraw.h"

namespace engine {

namespace {
// NaN and infinities become 0, since std::clamp would let a NaN through.
float Clamp01(float x) { return std::isfinite(x) ? std::clamp(x, 0.f, 1.f) : 0.f; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rounds to nearest, so 0.5 gives 127.5 and then 128, and a byte from FromRGBA8 comes back
// unchanged.
std::uint8_t Byte(float channel) { return static_cast<std::uint8_t>(std::lround(Clamp01(channel) * 255.f)); }

// Where a pointer lies across a widget's rect, 0..1 each way, y up.
Vec2 Across(const Drawable& d, Vec2 world) {
  // An empty rect answers the origin instead of dividing by zero. A pointer dragged outside is
  // clamped to the nearest edge.
  RectF r = d.WorldRect();
  if (r.w <= 0.f || r.h <= 0.f) return {0.f, 0.f};
  return {Clamp01((world.x - r.x) / r.w), Clamp01((world.y - r.y) / r.h)};
}

Text* Caption(GameObject* parent, const char* name, Vec2 at, std::string_view text, const WidgetStyle& style) {
  GameObject* o = parent->CreateChild(name);
  o->localPosition({at.x, at.y, 0.f});
  auto* t = o->AddComponent<Text>();
  t->fontPath = style.fontPath;
  t->fontSize = style.fontSize * 0.8f;
  t->size = {120.f, t->fontSize};
  t->color(style.ink);
  t->text(text);
  return t;
}
}  // namespace

// Splits the hue circle into six sectors; f is the place within one, and p, q and t are the low,
// falling and rising channels. Hue 1/12 with full s and v gives h6 = 0.5, sector 0 and t = 0.5, so
// the result is (1, 0.5, 0).
Color ColorPicker::FromHSV(float h, float s, float v, float a) {
  h = Clamp01(h);
  s = Clamp01(s);
  v = Clamp01(v);
  // Hue 1 is the same red as hue 0; folding it keeps the sector within 0 to 5.
  float h6 = (h >= 1.f ? 0.f : h) * 6.f;
  int sector = static_cast<int>(h6);
  float f = h6 - static_cast<float>(sector);
  float p = v * (1.f - s), q = v * (1.f - s * f), t = v * (1.f - s * (1.f - f));
  switch (sector) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

// The largest channel picks the third of the circle, and the difference of the other two places
// the hue inside it. keepHue is passed by value, so callers may hand in the same field that h
// refers to.
void ColorPicker::ToHSV(Color c, float& h, float& s, float& v, float keepHue) {
  float r = Clamp01(c.r), g = Clamp01(c.g), b = Clamp01(c.b);
  float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  float d = mx - mn;
  v = mx;
  s = mx > 0.f ? d / mx : 0.f;
  if (d <= 0.f) {
    h = keepHue;
    return;
  }
  if (mx == r) h = (g - b) / d / 6.f;
  else if (mx == g) h = ((b - r) / d + 2.f) / 6.f;
  else h = ((r - g) / d + 4.f) / 6.f;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
  if (h < 0.f) h += 1.f;
}

std::optional<Color> ColorPicker::ParseHex(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  int bytes[3];
  for (int i = 0; i < 3; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = hi * 16 + lo;
  }
  return FromRGBA8(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                   static_cast<std::uint8_t>(bytes[2]));
}

// Alpha is not written; (1, 0.5, 0) becomes FF8000.
std::string ColorPicker::FormatHex(Color c) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(6, '0');
  std::uint8_t b[3] = {Byte(c.r), Byte(c.g), Byte(c.b)};
  for (int i = 0; i < 3; ++i) {
    out[2 * i] = digits[b[i] >> 4];
    out[2 * i + 1] = digits[b[i] & 15];
  }
  return out;
}

ColorPicker* ColorPicker::Create(GameObject* parent, std::string name, Vec2 localPosition, const WidgetStyle& style,
                                 float square) {
  GameObject* o = parent->CreateChild(std::move(name));
  o->localPosition({localPosition.x, localPosition.y, 0.f});
  auto* picker = o->AddComponent<ColorPicker>();

  // The parts are centred on the picker's origin: a square of 360 gives a bar of 57.6, a gap of
  // 25.2 and a total of 442.8, so the square's centre lies at x = -41.4 and the bar's at 192.6.
  const float bar = square * 0.16f, gap = square * 0.07f, total = square + gap + bar;
  GameObject* sv = o->CreateChild("SaturationValue");
  sv->localPosition({-total * 0.5f + square * 0.5f, 0.f, 0.f});
  auto* area = sv->AddComponent<SaturationValueArea>();
  area->size = {square, square};
  area->style = style;
  area->picker = picker;
  picker->svArea = area;

  GameObject* hue = o->CreateChild("Hue");
  hue->localPosition({total * 0.5f - bar * 0.5f, 0.f, 0.f});
  auto* hueBar = hue->AddComponent<HueBar>();
  hueBar->size = {bar, square};
  hueBar->style = style;
  hueBar->picker = picker;
  picker->hueBar = hueBar;

  // Under the square: the hex box on the left, the two swatches on the right.
  const float rowH = 72.f, row = -square * 0.5f - 30.f - rowH * 0.5f;
  const float fieldW = std::min(250.f, total * 0.55f);
  GameObject* hex = o->CreateChild("hexField");
  hex->localPosition({-total * 0.5f + fieldW * 0.5f, row, 0.f});
  auto* field = hex->AddComponent<TextField>();
  field->size = {fieldW, rowH};
  field->style = style;
  field->prefix = std::string(1, '#');  // not a literal: g++ 12 warns falsely on that assignment
  field->upperCase = true;
  field->characterLimit = 6;
  field->accept = [](char c) { return HexDigit(c) >= 0; };
  // The handlers hold a Ref and test it before use, so they do nothing once the picker is gone.
  Ref<ColorPicker> self(picker);
  field->onValueChanged = [self](const std::string& text) {
    if (self) self->OnHexChanged(text);
  };
  field->onEndEdit = [self](const std::string& text) {
    if (self) self->OnHexEnd(text);
  };
  picker->hexField = field;

  const float sw = 86.f;
  auto swatch = [&](const char* swName, float x) {
    GameObject* s = o->CreateChild(swName);
    s->localPosition({x, row, 0.f});
    auto* img = s->AddComponent<Image>();
    img->size = {sw, rowH};
    img->outline = 3.f;
    img->outlineColor = style.ink;
    return img;
  };
  float newX = total * 0.5f - sw * 0.5f, oldX = newX - sw;  // side by side: before | after
  picker->oldSwatch = swatch("OldColor", oldX);
  picker->newSwatch = swatch("NewColor", newX);
  Caption(o, "OldCaption", {oldX, row - rowH * 0.5f - 20.f}, "OLD", style);
  Caption(o, "NewCaption", {newX, row - rowH * 0.5f - 20.f}, "NEW", style);
  // The controls must be in place first: this call fills the new swatch and the hex box from the
  // starting colour.
  picker->Changed(true);
  return picker;
}

Color ColorPicker::CurrentColor() const { return FromHSV(h_, s_, v_, a_); }

void ColorPicker::CurrentColor(Color c) {
  a_ = Clamp01(c.a);
  // For a grey the old hue stays, so the square does not jump to red.
  ToHSV(c, h_, s_, v_, h_);
  Changed(true);
  // Told even when it is the colour already held: whatever shows the pick must show this one.
  if (onValueChanged) {
    // Calling a copy keeps the running function alive if the handler replaces or clears
    // onValueChanged.
    auto handler = onValueChanged;
    handler(CurrentColor());
  }
}

void ColorPicker::OldColor(Color c) {
  if (oldSwatch) oldSwatch->color(c);
}

void ColorPicker::SetHue(float h) {
  h = Clamp01(h);
  if (h == h_) return;
  h_ = h;
  Changed(true);
  if (onValueChanged) {
    auto handler = onValueChanged;
    handler(CurrentColor());
  }
}

void ColorPicker::SetSaturationValue(float s, float v) {
  s = Clamp01(s);
  v = Clamp01(v);
  if (s == s_ && v == v_) return;
  s_ = s;
  v_ = v;
  Changed(true);
  if (onValueChanged) {
    auto handler = onValueChanged;
    handler(CurrentColor());
  }
}

// The swatch is shown opaque whatever the alpha. updateHex is false while the user types, since
// rewriting the box would disturb the entry.
void ColorPicker::Changed(bool updateHex) {
  Color c = CurrentColor();
  if (newSwatch) newSwatch->color(Color{c.r, c.g, c.b, 1.f});
  if (updateHex && hexField) hexField->SetTextWithoutNotify(FormatHex(c));
  Redraw::Mark();
}

void ColorPicker::OnHexChanged(const std::string& text) {
  std::optional<Color> c = ParseHex(text);
  if (!c) return;  // not six digits yet: keep the colour until it is
  // Kept for the comparison below, which spares listeners a call when the typed code yields an
  // equal colour. The box carries no alpha, so a_ stays.
  Color before = CurrentColor();
  c->a = a_;
  ToHSV(*c, h_, s_, v_, h_);
  Changed(false);  // the box keeps what was typed
  if (CurrentColor() != before && onValueChanged) {
    auto handler = onValueChanged;
    handler(CurrentColor());
  }
}

void ColorPicker::OnHexEnd(const std::string&) {
  // An unfinished entry goes back to the colour in force.
  if (hexField) hexField->SetTextWithoutNotify(FormatHex(CurrentColor()));
}

void SaturationValueArea::Pick(Vec2 world) {
  if (!picker || !interactable) return;
  Vec2 t = Across(*this, world);
  picker->SetSaturationValue(t.x, t.y);
}

void SaturationValueArea::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  Pick(e.world);
}

void SaturationValueArea::OnDrag(const PointerEvent& e) { Pick(e.world); }

// Steps past an edge are clamped by SetSaturationValue: Right at saturation 1 changes nothing, yet
// the method still returns true.
bool SaturationValueArea::OnKey(int key) {
  if (!picker || !interactable) return false;
  const float step = 1.f / 32.f;
  float s = picker->saturation(), v = picker->brightness();
  switch (key) {
    case Key::Left: s -= step; break;
    case Key::Right: s += step; break;
    case Key::Down: v -= step; break;
    case Key::Up: v += step; break;
    default: return false;
  }
  picker->SetSaturationValue(s, v);
  return true;
}

void SaturationValueArea::Draw(const DrawContext& ctx) {
  if (!picker) return;
  RectF r = ScreenRect(ctx);
  float hue = picker->hue();
  if (!texture_.Valid()) {
    texture_ = ctx.graphics.CreateTextureRGB(kSide, kSide);
    // No real hue is negative, so a new texture is filled below.
    textureHue_ = -1.f;
  }
  if (texture_.Valid() && hue != textureHue_) {
    // Only a new hue repaints the square.
    pixels_.resize(static_cast<size_t>(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y) {
      float v = 1.f - static_cast<float>(y) / (kSide - 1);
      for (int x = 0; x < kSide; ++x) {
        Color c = ColorPicker::FromHSV(hue, static_cast<float>(x) / (kSide - 1), v);
        std::uint8_t* p = &pixels_[(static_cast<size_t>(y) * kSide + x) * 3];
        p[0] = Byte(c.r);
        p[1] = Byte(c.g);
        p[2] = Byte(c.b);
      }
    }
    // The hue is remembered only after a successful upload; a failed one is tried again at the
    // next draw.
    if (ctx.graphics.UploadRGB(texture_, pixels_.data(), kSide, kSide)) textureHue_ = hue;
  }
  ctx.graphics.DrawTexture(texture_, r);
  ctx.graphics.DrawRect(r, style.ink, std::max(1.f, Px(ctx, 3.f)));

  // The picked point: a small block-cell ring, light inside dark, readable on any colour.
  float cx = r.x + r.w * picker->saturation(), cy = r.y + r.h * (1.f - picker->brightness());
  // The minimum sizes keep the ring visible when the view is small. The white ring starts where
  // the dark one ends: at 26 pixels with a 4 pixel border it is 18 wide.
  float k = std::max(8.f, Px(ctx, 26.f));
  ctx.graphics.DrawRect({cx - k * 0.5f, cy - k * 0.5f, k, k}, style.ink, std::max(2.f, Px(ctx, 4.f)));
  float k2 = k - 2.f * std::max(2.f, Px(ctx, 4.f));
  ctx.graphics.DrawRect({cx - k2 * 0.5f, cy - k2 * 0.5f, k2, k2}, Color{1.f, 1.f, 1.f, 1.f}, std::max(1.f, Px(ctx, 2.f)));
}

void HueBar::Pick(Vec2 world) {
  if (!picker || !interactable) return;
  picker->SetHue(Across(*this, world).y);
}

void HueBar::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  Pick(e.world);
}

void HueBar::OnDrag(const PointerEvent& e) { Pick(e.world); }

bool HueBar::OnKey(int key) {
  if (!picker || !interactable) return false;
  const float step = 1.f / 72.f;  // five degrees
  if (key == Key::Up || key == Key::Right) {
    // Capped at 1 rather than wrapped, so the marker stops at the top instead of jumping to the
    // bottom.
    picker->SetHue(std::min(1.f, picker->hue() + step));
    return true;
  }
  if (key == Key::Down || key == Key::Left) {
    picker->SetHue(std::max(0.f, picker->hue() - step));
    return true;
  }
  return false;
}

void HueBar::Draw(const DrawContext& ctx) {
  if (!picker) return;
  RectF r = ScreenRect(ctx);
  // The bar's colours do not depend on the pick, so they are uploaded once, when the texture is
  // made.
  if (!texture_.Valid()) {
    texture_ = ctx.graphics.CreateTextureRGB(1, kTexels);
    if (texture_.Valid()) {
      std::uint8_t column[kTexels * 3];
      for (int y = 0; y < kTexels; ++y) {
        Color c = ColorPicker::FromHSV(1.f - static_cast<float>(y) / (kTexels - 1), 1.f, 1.f);
        column[y * 3] = Byte(c.r);
        column[y * 3 + 1] = Byte(c.g);
        column[y * 3 + 2] = Byte(c.b);
      }
      ctx.graphics.UploadRGB(texture_, column, 1, kTexels);
    }
  }
  ctx.graphics.DrawTexture(texture_, r);
  ctx.graphics.DrawRect(r, style.ink, std::max(1.f, Px(ctx, 3.f)));
  // The marker reaches past both edges so a thumb on the bar does not hide it.
  float y = r.y + r.h * (1.f - picker->hue());
  float over = Px(ctx, 8.f), h = std::max(6.f, Px(ctx, 14.f));
  RectF m{r.x - over, y - h * 0.5f, r.w + 2.f * over, h};
  ctx.graphics.FillRect(m, Color{1.f, 1.f, 1.f, 1.f});
  ctx.graphics.DrawRect(m, style.ink, std::max(2.f, Px(ctx, 4.f)));
}

}  // namespace engine
