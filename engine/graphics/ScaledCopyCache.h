#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::graphics {

// SDL's software renderer scales a copy by nearest texel each time it is drawn. Scaled once,
// unblended, through the same blitter (a texture of another channel order keeps SDL from its
// plain stretcher) and then copied as it is, the pixels are the same for a copy SDL draws whole.
class ScaledCopyCache {
 public:
  // The part `src` of `texture` scaled to the size of `dst`, made on first use; null when the
  // copy is not one that gives the same pixels so (unscaled, too large, cut by the screen's edge
  // or the clip) or a texture could not be made. `epoch` counts the textures made, filled and
  // freed: an entry made under another may show an old fill.
  SDL_Texture* Find(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                    int screenW, int screenH, int epoch);
  // Frees every texture; the renderer is about to go.
  void Clear();

 private:
  struct Entry {
    SDL_Texture* source = nullptr;
    SDL_Rect src{};
    int width = 0, height = 0;
    int epoch = -1;  // the textures' count when it was made: a texture filled since may differ
    SDL_Texture* texture = nullptr;
    std::uint64_t used = 0;
  };
  static constexpr std::size_t kCapacity = 32;

  static SDL_Texture* Scale(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src, int w, int h);

  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace engine::graphics
