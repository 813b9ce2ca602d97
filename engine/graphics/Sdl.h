/*
 * Converts colours to SDL's bytes and treats rects as half-open spans, where x + w is the first
 * column outside. The helpers keep no state.
 */
#pragma once
// Small pieces every part of the drawing code shares: SDL colours, rect arithmetic, error lines.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/Color.h"

namespace engine::graphics {

constexpr float kPi = 3.14159265358979f;

// "what: SDL's reason" as an error line.
void LogSdlError(std::string_view what, const char* detail);

// Clamped first, so a value outside 0 to 1 cannot wrap in the byte: 0.5 gives 127.5, rounded to
// 128, and 1.2 gives 255.
inline Uint8 Channel(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

inline SDL_Color ToSdl(Color c) { return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

inline bool SameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
inline bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
inline bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Sharing an edge is enough: a rect ending at x 10 touches one starting there, though Intersect
// finds no overlap.
inline bool Touches(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

inline SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

inline bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Written even when nothing overlaps, with a zero or negative side, so check the result before
  // using it.
  out = {x0, y0, x1 - x0, y1 - y0};
  return x1 > x0 && y1 > y0;
}

inline bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace engine::graphics
