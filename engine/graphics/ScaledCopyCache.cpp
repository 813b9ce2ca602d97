/*
 * Keeps textures already scaled to the size they are drawn at, so a repeated copy needs no new
 * scaling. Find turns away copies that do not qualify, looks up the rest by source, part and size,
 * and calls Scale when there is no texture for the current epoch. Each texture handed out stamps
 * its entry from a shared clock.
 */
#include "engine/graphics/ScaledCopyCache.h"

#include "engine/graphics/CacheSlots.h"
#include "engine/graphics/Sdl.h"

namespace engine::graphics {

SDL_Texture* ScaledCopyCache::Find(SDL_Renderer* renderer, SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst,
                                   int screenW, int screenH, int epoch) {
  const int w = int(dst.w), h = int(dst.h), x = int(dst.x), y = int(dst.y);  // as SDL truncates
  if (w <= 0 || h <= 0 || (w == src.w && h == src.h) || w * h > kLargestCachedTexture) return nullptr;
  // Cut by the screen's edge or a clip, SDL scales through a surface of its own: drawn as it is.
  if (x < 0 || y < 0 || x + w > screenW || y + h > screenH) return nullptr;
  if (SDL_RenderIsClipEnabled(renderer)) {
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer, &clip);
    // Reaching the clip's edge still counts as whole: with a clip at x 10 that is 100 wide, a copy
    // at x 50 may be 60 wide (110 > 110 is false) but not 61.
    if (x < clip.x || y < clip.y || x + w > clip.x + clip.w || y + h > clip.y + clip.h) return nullptr;
  }
  Entry* entry = nullptr;
  for (Entry& e : entries_)
    if (e.source == tex && SameRect(e.src, src) && e.width == w && e.height == h) {
      entry = &e;
      break;
    }
  if (entry && entry->epoch != epoch) {
    SDL_DestroyTexture(entry->texture);
    entry->texture = nullptr;
  }
  if (!entry) {
    entry = &FreeSlot(entries_, kCapacity);
    *entry = Entry{tex, src, w, h, epoch, nullptr, 0};
  }
  // A failed Scale leaves the entry with a null texture, so a later Find that still meets it tries
  // again.
  if (!entry->texture && !(entry->texture = Scale(renderer, tex, src, w, h))) return nullptr;
  entry->epoch = epoch;
  entry->used = ++clock_;
  return entry->texture;
}

SDL_Texture* ScaledCopyCache::Scale(SDL_Renderer* renderer, SDL_Texture* tex, const SDL_Rect& src, int w, int h) {
  SDL_Texture* out = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!out) return nullptr;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(tex, &mode);
  {
    IntoClearTexture into(renderer, out);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    // A tint left on the source would be baked into the copy.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const SDL_Rect whole{0, 0, w, h};
    SDL_RenderCopy(renderer, tex, &src, &whole);
    SDL_SetTextureBlendMode(tex, mode);
  }
  SDL_SetTextureBlendMode(out, mode);
  return out;
}

void ScaledCopyCache::Clear() { FreeAll(entries_); }

}  // namespace engine::graphics
