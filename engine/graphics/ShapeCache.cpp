/*
 * Draws one-colour triangle shapes from stored fills. Draw shifts the vertices to the shape's own
 * corner, hashes them with the indices and searches the entries; on a miss Fill renders the shape
 * once and, for an opaque colour, has CoveredRows read it back as rects. The entry found or made
 * is then drawn at the shape's place. The scratch vectors tie these steps together: Fill reads the
 * shape_ that Draw prepared, and rows_ serves first Fill and then Draw.
 */
#include "engine/graphics/ShapeCache.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/CacheSlots.h"

namespace engine::graphics {

bool ShapeCache::Draw(SDL_Renderer* renderer, const SDL_Vertex* v, int n, const int* idx, int m) {
  if (n <= 0) return false;
  float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
  for (int i = 0; i < n; ++i) {
    const SDL_Color& c = v[i].color;
    if (c.r != v[0].color.r || c.g != v[0].color.g || c.b != v[0].color.b || c.a != v[0].color.a)
      return false;  // shaded: drawn as it is
    x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
  }
  // Both end pixels count: vertices from x 10 to x 14 give left 10 and w 5.
  const int left = int(x0), top = int(y0), w = int(x1) - left + 1, h = int(y1) - top + 1;
  if (w > kLargestShape || h > kLargestShape) return false;
  // The side limit above keeps this product to 2048 * 2048 at most, well inside an int.
  if (v[0].color.a != 255 && w * h > kLargestCachedTexture) return false;  // kept as a texture
  shape_.assign(v, v + n);
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the relative shape
  auto mix = [&](const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
  };
  for (SDL_Vertex& p : shape_) {
    p.position.x -= float(left), p.position.y -= float(top);
    // The colour is hashed too, so one outline in two colours makes two entries.
    mix(&p, sizeof p);
  }
  mix(idx, std::size_t(m) * sizeof(int));
  Entry* entry = nullptr;
  // The hash only narrows the search; comparing the full data keeps shapes with equal hashes
  // apart.
  for (Entry& e : entries_)
    if (e.hash == hash && e.vertices.size() == std::size_t(n) && e.indices.size() == std::size_t(m) &&
        std::memcmp(e.vertices.data(), shape_.data(), std::size_t(n) * sizeof(SDL_Vertex)) == 0 &&
        std::memcmp(e.indices.data(), idx, std::size_t(m) * sizeof(int)) == 0) {
      entry = &e;
      break;
    }
  if (!entry) entry = Fill(renderer, hash, idx, m, w, h);
  if (!entry) return false;
  entry->used = ++clock_;
  if (!entry->texture) {  // opaque: its rows filled in place, as SDL fills opaque triangles
    rows_.assign(entry->rows.begin(), entry->rows.end());
    for (SDL_Rect& r : rows_) r.x += left, r.y += top;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, v[0].color.r, v[0].color.g, v[0].color.b, v[0].color.a);
    SDL_RenderFillRects(renderer, rows_.data(), int(rows_.size()));
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    return true;
  }
  const SDL_Rect dst{left, top, entry->width, entry->height};
  SDL_RenderCopy(renderer, entry->texture, nullptr, &dst);
  return true;
}

// The runs of covered pixels of a shape filled into the bound texture, rows alike merged.
bool ShapeCache::CoveredRows(SDL_Renderer* renderer, int w, int h, std::vector<SDL_Rect>& rows) {
  pixels_.resize(std::size_t(w) * std::size_t(h) * 4);
  // This reads the current render target, so Fill has to call it before its IntoClearTexture scope
  // ends.
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), w * 4) != 0) return false;
  rows.clear();
  std::size_t rowStart = 0;  // the previous row's runs begin here
  for (int y = 0; y < h; ++y) {
    const auto* px = reinterpret_cast<const std::uint32_t*>(pixels_.data()) + std::size_t(y) * std::size_t(w);
    const std::size_t before = rows.size();
    for (int x = 0; x < w;) {
      if ((px[x] >> 24) == 0) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < w && (px[x] >> 24) != 0) ++x;
      rows.push_back(SDL_Rect{from, y, x - from, 1});
    }
    // The same runs as the row above: that row's rects grow down by one instead.
    const std::size_t added = rows.size() - before, above = before - rowStart;
    bool same = added > 0 && added == above;
    for (std::size_t i = 0; same && i < added; ++i)
      same = rows[rowStart + i].x == rows[before + i].x && rows[rowStart + i].w == rows[before + i].w &&
             rows[rowStart + i].y + rows[rowStart + i].h == y;
    if (same) {
      // A run of 3 pixels at x 2 in rows 0 and 1 gives {2,0,3,1} and {2,1,3,1}; the first grows to
      // {2,0,3,2} and the second is dropped. rowStart stays, so row 2 is compared with the grown
      // rect, whose y + h is now 2.
      for (std::size_t i = 0; i < added; ++i) ++rows[rowStart + i].h;
      rows.resize(before);
    } else {
      // An empty row comes here too and leaves no runs to match, so rects do not grow across a
      // gap.
      rowStart = before;
    }
  }
  return true;
}

// A new entry for the shape in `shape_`, in place of the one least recently drawn.
ShapeCache::Entry* ShapeCache::Fill(SDL_Renderer* renderer, std::uint64_t hash, const int* idx, int m, int w, int h) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!texture) return nullptr;  // drawn as it is
  bool rowsRead = false;
  {
    IntoClearTexture into(renderer, texture);
    SDL_RenderGeometry(renderer, nullptr, shape_.data(), int(shape_.size()), idx, m);
    rowsRead = shape_[0].color.a == 255 && CoveredRows(renderer, w, h, rows_);
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // If the pixels could not be read, an opaque shape keeps its texture and Draw copies it like a
  // translucent one.
  if (rowsRead) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  // The slot is taken only now, so a texture that could not be made costs no other shape its
  // place.
  Entry* entry = &FreeSlot(entries_, kCapacity);
  entry->hash = hash;
  if (texture) entry->rows.clear();
  else entry->rows.assign(rows_.begin(), rows_.end());
  entry->vertices.assign(shape_.begin(), shape_.end());
  entry->indices.assign(idx, idx + m);
  entry->texture = texture;
  entry->width = w, entry->height = h;
  return entry;
}

void ShapeCache::Clear() { FreeAll(entries_); }

}  // namespace engine::graphics
