#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine::graphics {

// A texture's pixels kept beside it (its cells scaled once, a line of text), so that a tinted copy
// of it can be blended straight onto the picture.
struct KeptPixels {
  std::vector<std::uint32_t> pixels;  // rows of `width`, in `format`
  int width = 0, height = 0;
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;  // ARGB8888 or ABGR8888
  bool empty() const { return pixels.empty(); }
  void clear() { *this = KeptPixels{}; }

  // For the tint and the canvas format last blended with: the source tinted and premultiplied
  // (ARGB), and for each pixel the last canvas value met under it and what it became. The same
  // cell over the same panel colour, two hundred times a picture, is then a compare and a store.
  mutable std::uint64_t blendKey = 0;  // 0: none yet
  mutable std::vector<std::uint32_t> tinted, lastUnder, lastOut;
};

// Keeps a copy of the surface's pixels; false (and `out` cleared) for another format.
bool KeepPixels(const SDL_Surface* surface, KeptPixels& out);

// SDL's software renderer blends a tinted or faded copy through its generic blitter, a pixel at a
// time with every flag tested again. This is that blitter's arithmetic on our own loop: the copy
// of `src` at (x, y), modulated by `tint`, blended onto `dst` within `clip` gives the very same
// pixels. False when `dst` is of a format it does not handle: nothing is drawn then.
bool BlendTinted(SDL_Surface* dst, const SDL_Rect& clip, const KeptPixels& src, int x, int y, SDL_Color tint);

}  // namespace engine::graphics
