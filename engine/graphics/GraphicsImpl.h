#pragma once
// The state behind engine::Graphics, shared by the files of engine/graphics/ that implement it:
// the renderer and its output, the caches that spare the software renderer work, and the
// kept-picture frames.
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Graphics.h"
#include "engine/graphics/DirtyRects.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/ScaledCopyCache.h"
#include "engine/graphics/ShapeCache.h"
#include "engine/graphics/TextCache.h"

namespace engine {

struct Graphics::Impl {
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // offscreen only
  SDL_Window* window = nullptr;    // window only
  // Textures watch this to know the renderer still exists; it counts textures made, filled and
  // freed, so a kept picture knows when one it shows may have changed.
  std::shared_ptr<int> alive;
  bool fontsUp = false;
  bool imagesUp = false;
  int screenW = 0, screenH = 0;
  // SDL's software triangle filler truncates vertices to whole pixels, which drags every shape
  // up and left; rounding first keeps circles symmetric.
  bool snapVertices = false;

  graphics::TextCache text;
  graphics::ShapeCache shapes;
  graphics::ScaledCopyCache scaled;
  bool shapeCacheOn = true;

  // Scratch kept between calls so steady frames do not allocate.
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<std::uint8_t> pixels;

  // Kept-picture frames (BeginFrame / EndFrame).
  bool recording = false;
  bool recordPaused = false;  // a texture is bound inside the frame: its drawing goes there at once
  bool recClipped = false;
  SDL_Rect recClip{};
  graphics::FrameRecord current, previous;
  bool havePrevious = false;  // the kept picture holds `previous` drawn in full
  int keptW = 0, keptH = 0;   // the screen's size when it was drawn
  bool canvasStale = true;
  int lastEpoch = -1;
  graphics::DirtyRects dirty;
  // What the last frame changed, for a software window to send; none means all of it.
  std::array<SDL_Rect, graphics::DirtyRects::kMax> shownAreas{};
  int shownCount = 0;
  std::int64_t redrawnPixels = 0;
  std::size_t commandCount = 0;

  // Renderer set-up (Renderer.cpp).
  bool StartLibraries();
  void StopLibraries();
  void DestroyRenderer();
  void AfterRendererCreated();
  bool CreateOffscreen(int w, int h);
  void UpdateScreenSize();

  // Kept-picture frames (KeptFrame.cpp).
  bool Recording() const { return recording && !recordPaused; }
  // The picture stays where SDL's software rasterizer draws it: an offscreen surface, or the
  // window's own pixels. A GPU renderer keeps no picture between frames.
  bool KeepsPicture() const;
  // Something drew straight onto the kept picture, past the kept-picture frames.
  void NoteDirectDraw();
  // Pixels a call covering [x0, x1) x [y0, y1) may touch, within the output and the clip.
  SDL_Rect BoundsOf(float x0, float y0, float x1, float y1, int margin) const;
  graphics::DrawCommand& Record(graphics::DrawCommand::Kind kind, SDL_Color c);
  // Draws this frame's calls that touch `area`, clipped to it.
  void Replay(const SDL_Rect& area);

  // One draw call onto the renderer, through the caches where they apply (Emit.cpp).
  void EmitFill(const SDL_FRect& r, SDL_Color c, bool opaque);
  void EmitGeometry(const SDL_Vertex* v, int n, const int* idx, int m, bool opaque);
  void EmitCopy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color c);
  void EmitText(const graphics::TextLine& e, const SDL_FRect& d, SDL_Color c);
  void Emit(const graphics::DrawCommand& c, const graphics::FrameRecord& rec);
  // The picture SDL's software renderer draws into, while drawing goes to the screen; else null.
  SDL_Surface* Canvas() const;
  // A tinted copy of `pixels` at (x, y) blended straight onto the canvas, within the clip, as
  // SDL's blitter would; false when it cannot be, and SDL must draw it.
  bool BlendOnCanvas(const graphics::KeptPixels& pixels, int x, int y, SDL_Color c);

  // Shapes built vertex by vertex (Primitives.cpp).
  void SetColor(Color c);
  void AddVertex(float x, float y, SDL_Color c);
  void FlushGeometry();
  // Closes the polygon in `vertices` (vertex 0 is its centre) into a triangle fan.
  void FanIndices();

  // Text (Text.cpp).
  const graphics::TextLine* FindOrRender(const Font& font, std::string_view text, Align align);

  // Textures (Textures.cpp).
  void Bump() {
    if (alive) ++*alive;
  }
  Texture Wrap(SDL_Texture* tex, bool target);
};

}  // namespace engine
