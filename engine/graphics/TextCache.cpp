/*
 * Renders text into white textures and keeps them in a list ordered by use, with a hash index
 * whose keys point into the list's own strings. FindOrRender moves a hit to the front; otherwise
 * it shapes and renders the text, drops the last line when full and stores the new one. Because
 * the keys are borrowed, an index entry has to go before its line does.
 */
#include "engine/graphics/TextCache.h"

#include <functional>
#include <utility>

#include "engine/graphics/Sdl.h"
#include "engine/graphics/TextShaping.h"

namespace engine::graphics {

std::size_t TextCache::KeyHash::operator()(const Key& k) const noexcept {
  std::size_t h = std::hash<std::string_view>{}(k.text);
  // Times four leaves room for align beside the font id: font 3 with align 2 gives 14, font 4 with
  // align 0 gives 16.
  h ^= std::hash<std::uint64_t>{}(k.font * 4 + std::uint64_t(k.align)) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

TextCache::TextCache() { index_.reserve(kCapacity * 2); }

// The pointer is good until the next call, which reuses shaped_.
const char* TextCache::Shaped(TTF_Font* ttf, std::string_view text) {
  PrepareShaping(ttf, text, shaped_, shapingScratch_);
  return shaped_.c_str();
}

// A hit here does not move the line forward in the order of use.
const TextLine* TextCache::Find(std::uint64_t fontId, std::string_view text) const {
  auto it = index_.find(Key{fontId, 0, text});
  return it == index_.end() ? nullptr : &*it->second;
}

const TextLine* TextCache::FindOrRender(SDL_Renderer* renderer, TTF_Font* ttf, std::uint64_t fontId,
                                        std::string_view text, Align align) {
  const bool multiLine = text.find('\n') != std::string_view::npos;
  const int alignKey = multiLine ? int(align) : 0;
  const Key key{fontId, alignKey, text};
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return &*it->second;
  }

  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = nullptr;
  if (multiLine) {
    TTF_SetFontWrappedAlign(ttf, align == Align::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                 : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_LEFT);
    rendered = TTF_RenderUTF8_Blended_Wrapped(ttf, Shaped(ttf, text), white, 0);  // 0: newlines only
    // The alignment is kept by the font, so it is put back to left for the next user.
    TTF_SetFontWrappedAlign(ttf, TTF_WRAPPED_ALIGN_LEFT);
  } else {
    rendered = TTF_RenderUTF8_Blended(ttf, Shaped(ttf, text), white);
  }

  TextLine entry;
  entry.font = fontId;
  entry.align = alignKey;
  entry.text.assign(text.data(), text.size());
  if (!rendered) {
    LogSdlError("Graphics: cannot render text \"" + entry.text + "\"", TTF_GetError());
  } else {
    entry.texture = SDL_CreateTextureFromSurface(renderer, rendered);
    entry.width = rendered->w;
    entry.height = rendered->h;
    SDL_FreeSurface(rendered);
    if (!entry.texture) {
      LogSdlError("Graphics: cannot upload text", SDL_GetError());
    } else {
      SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      ++texturesCreated_;
    }
  }

  if (lru_.size() >= kCapacity) {
    TextLine& old = lru_.back();
    index_.erase(Key{old.font, old.align, old.text});
    if (old.texture) SDL_DestroyTexture(old.texture);
    lru_.pop_back();
  }
  lru_.push_front(std::move(entry));
  TextLine& stored = lru_.front();
  // The key views the stored string, since the bytes behind `text` belong to the caller. List
  // nodes do not move, so the view and the iterator hold until the line is dropped.
  index_.emplace(Key{stored.font, stored.align, stored.text}, lru_.begin());
  return &stored;
}

void TextCache::Clear() {
  for (TextLine& e : lru_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  index_.clear();
  lru_.clear();
}

}  // namespace engine::graphics
