#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"

namespace engine {

class Window;

// Horizontal text placement against the x given to DrawText.
enum class Align { Left, Center, Right };

// A GPU (or software) image owned by one Graphics. Move-only; frees itself. Tells Valid() false
// once its renderer is gone (Shutdown, or an offscreen Resize).
class Texture {
 public:
  Texture() = default;
  ~Texture();
  Texture(Texture&& other) noexcept;
  Texture& operator=(Texture&& other) noexcept;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsRenderTarget() const { return target_; }

 private:
  friend class Graphics;
  void Release();
  void* native_ = nullptr;
  std::weak_ptr<int> renderer_;  // alive while the renderer that made it is
  int width_ = 0, height_ = 0;
  bool target_ = false;
};

// A TrueType face at one size. Move-only; keeps the font library up while it lives, so it may
// outlive the Graphics that loaded it.
class Font {
 public:
  Font() = default;
  ~Font();
  Font(Font&& other) noexcept;
  Font& operator=(Font&& other) noexcept;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool Valid() const { return native_ != nullptr; }
  explicit operator bool() const { return Valid(); }
  int PixelSize() const { return size_; }
  int LineHeight() const;  // height of one rendered line, ascent + descent
  // The face has its own glyph for this code point (text without one draws a missing-glyph box).
  bool HasGlyph(char32_t codepoint) const;

 private:
  friend class Graphics;
  void Release();
  void* native_ = nullptr;
  std::uint64_t id_ = 0;  // never reused, so a freed font's cached text can never be hit
  int size_ = 0;
};

// SDL's 2D renderer behind a small interface: on a window for play, or on a memory surface for
// headless runs and tests (no display, no video subsystem). Coordinates are output pixels,
// origin top-left. Colours with alpha < 1 blend.
class Graphics {
 public:
  Graphics();
  ~Graphics();
  Graphics(Graphics&&) noexcept;
  Graphics& operator=(Graphics&&) noexcept;
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  bool InitOffscreen(int width, int height);
  // Accelerated where possible, else software; no vsync (the window loop paces itself). The
  // window must outlive Shutdown.
  bool InitWindow(Window& window);
  void Shutdown();
  bool Ready() const;
  bool IsOffscreen() const;

  // Size of the screen output (not of a bound render target).
  int Width() const;
  int Height() const;
  // Offscreen only. Makes a new surface: textures made before turn invalid.
  void Resize(int width, int height);

  void Clear(Color color);
  void FillRect(RectF rect, Color color);
  // The stroke lies inside the rect.
  void DrawRect(RectF rect, Color color, float thickness = 1.0f);
  void FillVerticalGradient(RectF rect, Color top, Color bottom);
  void FillRoundedRect(RectF rect, float radius, Color color);
  void FillCircle(float cx, float cy, float radius, Color color);
  void DrawLine(float x1, float y1, float x2, float y2, Color color, float thickness = 1.0f);
  // Limits drawing to the rect until cleared with nullptr. Reset by a change of target.
  void SetClip(const RectF* rect);

  Texture LoadTexture(const std::string& path);
  Texture CreateTextureRGB(int width, int height);
  Texture CreateRenderTarget(int width, int height);

  // Draws into a texture (nullptr: the screen) while it lives, then puts back the target it
  // found, whichever way the scope is left. The only way to change the target: a capture can
  // never leave the window drawing off screen.
  class TargetScope {
   public:
    TargetScope(Graphics& graphics, Texture* target);
    ~TargetScope();
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;
    // False when the target could not be bound (drawing then goes where it went before).
    bool ok() const { return ok_; }

   private:
    Graphics& graphics_;
    void* previous_ = nullptr;
    bool ok_ = false;
  };
  // True while drawing goes to the screen: what a frame of the window is drawn into.
  bool DrawingToScreen() const;
  void DrawTexture(const Texture& texture, RectF dst, Color tint = {});
  void DrawTexture(const Texture& texture, RectF src, RectF dst, Color tint = {});
  bool UploadRGB(Texture& texture, const std::uint8_t* rgb, int width, int height);

  // Packed RGB rows, top row first, of the current target.
  bool ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height);
  // The current target as an image file.
  bool SavePNG(const std::string& path);
  bool SaveJPG(const std::string& path, int quality = 75);
  static bool SaveTextureJPG(const std::vector<std::uint8_t>& rgb, int width, int height,
                             const std::string& path, int quality = 75);

  Font LoadFont(const std::string& path, int pixelSize);
  // y is the top of the line box.
  void DrawText(const Font& font, std::string_view utf8, float x, float y, Color color,
                Align align = Align::Left);
  Vec2 MeasureText(const Font& font, std::string_view utf8);
  // Path of an installed font by file stem ("DSEG7Classic-Regular", "DejaVuSans-Bold",
  // "NotoSans"), or "" (logged) when it is not installed. In a page, a font not carried by the
  // first load is fetched, and its path is where it will be once it arrived.
  static std::string FindFont(std::string_view family);
  // A font FindFont gave whose file is still on its way (only in a page): nothing draws with it
  // yet, and it is no failure.
  static bool FontArriving(const std::string& path);
  // In a page the first load's label faces are cut to the game's own texts, and a text with a
  // letter a cut lacks fetches the whole face. The file to open for the font at `path` now (the
  // whole face once it is there; elsewhere `path` itself), and a count that moves each time a
  // whole face arrives (always 0 on the desktop).
  static std::string FontFile(const std::string& path);
  static int FontFilesChanged();

  // Rendered lines are kept as white textures and tinted at draw time, so steady frames
  // render no text. For tests.
  static constexpr std::size_t kTextCacheCapacity = 256;
  std::size_t TextCacheSize() const;
  std::size_t TextTexturesCreated() const;
  // In software a one-colour shape is filled once and then copied or filled row by row, and a
  // scaled copy is scaled once; off, each is drawn afresh every time, as SDL draws it. For
  // tests, which compare the two.
  void UseShapeCache(bool on);

  // Shows the frame on the window; offscreen only finishes the pending drawing.
  bool Present();

  // Kept-picture drawing. Between BeginFrame and EndFrame the calls aimed at the screen are
  // recorded instead of drawn; EndFrame compares them with the previous frame's and redraws only
  // the areas where they differ, onto the picture kept from that frame (the offscreen surface, or
  // a texture the size of the window that is then copied to it). The picture is the one a full
  // redraw gives: a shape is either clipped exactly or redrawn whole. A texture made, filled or
  // freed, anything drawn on the screen outside a frame, a new output size or RedrawAll makes
  // the next frame a full one. EndFrame tells whether any pixel may have changed; when not, the
  // window needs no Present.
  void BeginFrame();
  bool EndFrame();
  void RedrawAll();
  // Pixels redrawn by the last EndFrame and draw calls recorded in it (figures and tests).
  std::int64_t LastRedrawnPixels() const;
  std::size_t LastCommandCount() const;
  // SDL's name of the renderer in use ("software", "opengl", ...), or "".
  std::string RendererName() const;

 private:
  bool BindTarget(void* native);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
