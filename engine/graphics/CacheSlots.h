#pragma once
// What the shape and scaled-copy caches share: how a slot is found, how a texture is filled.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine::graphics {

// The most pixels a texture kept by the shape or scaled-copy cache may have (1 MB each).
constexpr int kLargestCachedTexture = 512 * 512;

// A slot for a new entry: a fresh one while there is room, else the least recently used one,
// its texture freed.
template <class Entry>
Entry& FreeSlot(std::vector<Entry>& entries, std::size_t capacity) {
  if (entries.size() < capacity) return entries.emplace_back();
  Entry& oldest = *std::min_element(entries.begin(), entries.end(),
                                    [](const Entry& a, const Entry& b) { return a.used < b.used; });
  if (oldest.texture) SDL_DestroyTexture(oldest.texture);
  oldest = Entry{};
  return oldest;
}

// Frees every entry's texture and forgets the entries.
template <class Entry>
void FreeAll(std::vector<Entry>& entries) {
  for (Entry& e : entries)
    if (e.texture) SDL_DestroyTexture(e.texture);
  entries.clear();
}

// While it lives, drawing goes unblended into `texture`, cleared to transparent first; then the
// renderer draws where it did before, blending again.
class IntoClearTexture {
 public:
  IntoClearTexture(SDL_Renderer* renderer, SDL_Texture* texture)
      : renderer_(renderer), target_(SDL_GetRenderTarget(renderer)) {
    SDL_SetRenderTarget(renderer_, texture);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
  }
  ~IntoClearTexture() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, target_);
  }
  IntoClearTexture(const IntoClearTexture&) = delete;
  IntoClearTexture& operator=(const IntoClearTexture&) = delete;

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* target_;
};

}  // namespace engine::graphics
