#pragma once
#include <SDL.h>

#include <cstddef>

#include "engine/graphics/Sdl.h"

namespace engine::graphics {

// The areas to redraw: a few disjoint rects, merged as they touch; many become one.
class DirtyRects {
 public:
  static constexpr std::size_t kMax = 8;
  void Clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  const SDL_Rect& operator[](std::size_t i) const { return rects_[i]; }
  void Add(SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    for (std::size_t i = 0; i < count_;) {
      if (Touches(rects_[i], r)) {
        r = Union(rects_[i], r);
        rects_[i] = rects_[--count_];
        i = 0;
      } else {
        ++i;
      }
    }
    if (count_ == kMax) {
      for (std::size_t i = 0; i < count_; ++i) r = Union(r, rects_[i]);
      count_ = 0;
    }
    rects_[count_++] = r;
  }

 private:
  SDL_Rect rects_[kMax];
  std::size_t count_ = 0;
};

}  // namespace engine::graphics
