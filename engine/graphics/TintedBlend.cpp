#include "engine/graphics/TintedBlend.h"

#include <cstring>

#include "engine/graphics/Sdl.h"

namespace engine::graphics {

bool KeepPixels(const SDL_Surface* surface, KeptPixels& out) {
  out.clear();
  if (!surface || !surface->format) return false;
  const Uint32 format = surface->format->format;
  if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_ABGR8888) return false;
  if (SDL_MUSTLOCK(surface)) return false;
  out.pixels.resize(std::size_t(surface->w) * std::size_t(surface->h));
  for (int y = 0; y < surface->h; ++y)
    std::memcpy(out.pixels.data() + std::size_t(y) * std::size_t(surface->w),
                static_cast<const std::uint8_t*>(surface->pixels) + std::size_t(y) * std::size_t(surface->pitch),
                std::size_t(surface->w) * 4);
  out.width = surface->w;
  out.height = surface->h;
  out.format = format;
  return true;
}

namespace {

constexpr std::size_t kRemembered = 128 * 128;
constexpr int kRowsAhead = 4;

// Asks for a row of the canvas before it is read, to be written.
void Prefetch(const std::uint32_t* row, int n) {
  const auto* bytes = reinterpret_cast<const char*>(row);
  for (int b = 0; b < n * 4; b += 64) __builtin_prefetch(bytes + b, 1);
  __builtin_prefetch(bytes + n * 4 - 1, 1);
}

// A source pixel as SDL_Blit_<src>_<dst>_Modulate_Blend prepares it: modulated by the tint, then
// premultiplied by its alpha when that is not opaque. Returned as ARGB.
std::uint32_t TintedSource(std::uint32_t s, bool abgr, SDL_Color tint) {
  Uint32 sa = (s >> 24) & 0xFF;
  Uint32 sr = abgr ? s & 0xFF : (s >> 16) & 0xFF;
  Uint32 sg = (s >> 8) & 0xFF;
  Uint32 sb = abgr ? (s >> 16) & 0xFF : s & 0xFF;
  sr = sr * tint.r / 255;
  sg = sg * tint.g / 255;
  sb = sb * tint.b / 255;
  sa = sa * tint.a / 255;
  if (sa < 255) {
    sr = sr * sa / 255;
    sg = sg * sa / 255;
    sb = sb * sa / 255;
  }
  return (sa << 24) | (sr << 16) | (sg << 8) | sb;
}

// The prepared source over the canvas pixel `d`: what the blitter's blend case writes. The
// canvas without alpha gets none.
std::uint32_t Over(std::uint32_t s, std::uint32_t d, bool canvasAlpha) {
  const Uint32 sa = s >> 24, keep = 255 - sa;
  const Uint32 dr = ((s >> 16) & 0xFF) + keep * ((d >> 16) & 0xFF) / 255;
  const Uint32 dg = ((s >> 8) & 0xFF) + keep * ((d >> 8) & 0xFF) / 255;
  const Uint32 db = (s & 0xFF) + keep * (d & 0xFF) / 255;
  if (!canvasAlpha) return (dr << 16) | (dg << 8) | db;
  const Uint32 da = sa + keep * ((d >> 24) & 0xFF) / 255;
  return (da << 24) | (dr << 16) | (dg << 8) | db;
}

// Prepares the source for this tint and canvas, unless it already is.
void Prepare(const KeptPixels& src, SDL_Color tint, bool canvasAlpha) {
  const std::uint64_t key = (std::uint64_t(1) << 40) | (std::uint64_t(canvasAlpha) << 32) |
                            (std::uint64_t(tint.r) << 24) | (std::uint64_t(tint.g) << 16) |
                            (std::uint64_t(tint.b) << 8) | tint.a;
  if (src.blendKey == key) return;
  const bool abgr = src.format == SDL_PIXELFORMAT_ABGR8888;
  const std::size_t n = src.pixels.size();
  src.tinted.resize(n);
  for (std::size_t i = 0; i < n; ++i) src.tinted[i] = TintedSource(src.pixels[i], abgr, tint);
  // Only small sources (cells) are drawn many times a picture; larger ones keep no memory of it.
  const bool remember = n <= kRemembered;
  src.lastUnder.assign(remember ? n : 0, 0);
  src.lastOut.resize(remember ? n : 0);
  for (std::size_t i = 0; i < src.lastOut.size(); ++i) src.lastOut[i] = Over(src.tinted[i], 0, canvasAlpha);
  src.blendKey = key;
}

}  // namespace

bool BlendTinted(SDL_Surface* dst, const SDL_Rect& clip, const KeptPixels& src, int x, int y, SDL_Color tint) {
  if (!dst || !dst->format || src.empty() || SDL_MUSTLOCK(dst)) return false;
  const Uint32 format = dst->format->format;
  if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return false;
  if (src.format != SDL_PIXELFORMAT_ABGR8888 && src.format != SDL_PIXELFORMAT_ARGB8888) return false;
  // Where SDL's blit would land: the copy cut by the clip, itself within the surface.
  SDL_Rect area;
  if (!Intersect(clip, SDL_Rect{0, 0, dst->w, dst->h}, area)) return true;
  if (!Intersect(SDL_Rect{x, y, src.width, src.height}, area, area)) return true;
  const bool canvasAlpha = format == SDL_PIXELFORMAT_ARGB8888;
  Prepare(src, tint, canvasAlpha);
  const std::size_t pitch = std::size_t(dst->pitch) / 4;
  auto* top = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels)) +
              std::size_t(area.y) * pitch + std::size_t(area.x);
  for (int r = 0; r < kRowsAhead && r < area.h; ++r) Prefetch(top + std::size_t(r) * pitch, area.w);
  for (int r = area.y; r < area.y + area.h; ++r) {
    const std::size_t first = std::size_t(r - y) * std::size_t(src.width) + std::size_t(area.x - x);
    const std::uint32_t* s = src.tinted.data() + first;
    std::uint32_t* d = top + std::size_t(r - area.y) * pitch;
    // Each short row lies a screen's width after the last: the canvas is asked for rows ahead.
    if (r + kRowsAhead < area.y + area.h) Prefetch(d + kRowsAhead * pitch, area.w);
    if (src.lastOut.empty()) {
      for (int i = 0; i < area.w; ++i)
        if (s[i] >> 24 != 0) d[i] = Over(s[i], d[i], canvasAlpha);
      continue;
    }
    std::uint32_t* under = src.lastUnder.data() + first;
    std::uint32_t* out = src.lastOut.data() + first;
    for (int i = 0; i < area.w; ++i) {
      if (s[i] >> 24 == 0) continue;  // leaves the canvas as it was
      if (d[i] != under[i]) {
        under[i] = d[i];
        out[i] = Over(s[i], d[i], canvasAlpha);
      }
      d[i] = out[i];
    }
  }
  return true;
}

}  // namespace engine::graphics
