#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::graphics {

// One-colour shapes filled once (software rendering). SDL's software renderer fills a blended
// triangle into a temporary surface and blends that onto the picture, each pixel once; an opaque
// one it fills in place. A shape filled once, unblended, into a clear texture and then blended
// the same way gives the very same pixels, at the cost of one copy instead of a fill per
// triangle; an opaque one is kept as the runs of pixels it covers and filled row by row.
class ShapeCache {
 public:
  // Draws the shape from the cache, filling it first if new; false when it is not one the cache
  // keeps (shaded, too large, or a texture could not be made): the caller draws it as it is.
  // Vertices are whole pixels.
  bool Draw(SDL_Renderer* renderer, const SDL_Vertex* v, int n, const int* idx, int m);
  // Frees every texture; the renderer is about to go.
  void Clear();

 private:
  // A shape: a texture to blend when it is translucent, the rows of pixels it covers when it is
  // opaque. Its vertices and indices relative to the shape's corner are the key.
  struct Entry {
    std::uint64_t hash = 0;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Rect> rows;  // opaque: runs of covered pixels, equal rows merged
    int width = 0, height = 0;
    std::uint64_t used = 0;
  };
  static constexpr std::size_t kCapacity = 64;
  static constexpr int kLargestShape = 2048;  // a side, in pixels

  Entry* Fill(SDL_Renderer* renderer, std::uint64_t hash, const int* idx, int m, int w, int h);
  bool CoveredRows(SDL_Renderer* renderer, int w, int h, std::vector<SDL_Rect>& rows);

  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
  // Scratch kept between calls so steady frames do not allocate.
  std::vector<SDL_Vertex> shape_;
  std::vector<SDL_Rect> rows_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace engine::graphics
