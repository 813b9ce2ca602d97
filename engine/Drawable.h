#pragma once
#include <memory>
#include <string>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Graphics.h"

namespace engine {

// Maps the design canvas (world units = design pixels, y up, origin bottom-left) onto the output:
// the whole design fits, centred, with bars on the longer side.
struct View2D {
  float designWidth = 720.f, designHeight = 1280.f;
  float scale = 1.f, offsetX = 0.f, offsetY = 0.f;

  void Fit(int outputWidth, int outputHeight);
  Vec2 ToScreen(Vec3 world) const {
    return {offsetX + world.x * scale, offsetY + (designHeight - world.y) * scale};
  }
  Vec2 ToWorld(float sx, float sy) const {
    return {(sx - offsetX) / scale, designHeight - (sy - offsetY) / scale};
  }
  // A rect of `size` world units centred on `center`.
  RectF ToScreenRect(Vec3 center, Vec2 size) const {
    Vec2 c = ToScreen(center);
    return {c.x - size.x * scale * 0.5f, c.y - size.y * scale * 0.5f, size.x * scale, size.y * scale};
  }
};

struct DrawContext {
  Graphics& graphics;
  const View2D& view;
};

// Anything that draws itself, centred on its object's position, in hierarchy order.
class Drawable : public Component {
 public:
  virtual void Draw(const DrawContext& ctx) = 0;

  const Color& color() const { return color_; }
  void color(const Color& value);
  // World-space size before the object's scale.
  Vec2 size{1.f, 1.f};
  // Pointer hits land on this drawable (the event system's raycast).
  bool raycastTarget = false;
  // The screen rect this drawable covered when last drawn.
  RectF WorldRect() const;

 protected:
  Color color_{};
};

// A tinted image (block cells, backdrop cells).
class SpriteRenderer : public Drawable {
 public:
  std::shared_ptr<const Texture> sprite;
  void Draw(const DrawContext& ctx) override;
};

// Flat shapes: the console body, the LCD panel, buttons.
class ShapeRenderer : public Drawable {
 public:
  enum class Kind { Rect, Outline, RoundedRect, Circle, VerticalGradient };
  Kind kind = Kind::Rect;
  Color secondColor{};       // gradient bottom
  float radius = 0.f;        // rounded corners, in world units
  float thickness = 1.f;     // outline, in world units
  void Draw(const DrawContext& ctx) override;
};

// Fonts by path and pixel size, shared by every text drawable.
class FontLibrary {
 public:
  static const Font* Get(Graphics& graphics, const std::string& path, int pixelSize);
  static void Clear();
};

// A line of text (or lines, split at '\n', centred on the object as a block). `fontSize` is in
// world units; it is rendered at the output's pixel size.
class Text : public Drawable {
 public:
  const std::string& text() const { return text_; }
  void text(std::string_view value);
  std::string fontPath;
  float fontSize = 24.f;
  Align align = Align::Center;
  // Text of any script (a player's name): each run of characters is drawn in the face that
  // `runFont` picks for it. One line only.
  bool fontPerRun = false;
  // When above 0 (world units, one line only): a longer text is cut and ends with an ellipsis.
  float maxWidth = 0.f;
  void Draw(const DrawContext& ctx) override;

  // The face for one code point, given the text's own face; null for characters every face has
  // (spaces, digits, punctuation), which stay with the run around them. Set by the game.
  using RunFont = const std::string* (*)(char32_t codepoint, const std::string& baseFont);
  static inline RunFont runFont = nullptr;
  // One line of any script drawn run by run from `left` (each run in its face, the runs in the
  // order of the bidirectional algorithm), for widgets that draw their own text (a text field);
  // its width in pixels.
  static float DrawLineRuns(Graphics& graphics, std::string_view text, const std::string& baseFont, int pixelSize,
                            float left, float centreY, Color color);

  // A run of the text and the face that draws it.
  struct Run {
    std::string_view text;
    const std::string* font;
  };
  // Splits `text` into runs of one face each (at most `max`); returns how many.
  static size_t Runs(std::string_view text, const std::string& baseFont, Run* out, size_t max);

 private:
  void DrawRuns(const DrawContext& ctx, int pixelSize, float x, float centreY);
  std::string text_;
};

}  // namespace engine
