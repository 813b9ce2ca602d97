#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Graphics.h"

namespace engine::graphics {

// A line (or lines) of text rendered white, tinted when drawn.
struct TextLine {
  std::uint64_t font = 0;
  int align = 0;
  std::string text;
  SDL_Texture* texture = nullptr;  // null when the line could not be rendered: not retried
  int width = 0, height = 0;
};

// The rendered lines most recently drawn, so steady frames render no text. Fonts are known by
// their id, never reused, so a freed font's lines can never be hit.
class TextCache {
 public:
  static constexpr std::size_t kCapacity = Graphics::kTextCacheCapacity;

  TextCache();
  // The cached rendering of a line, made on first use (in place of the least recently drawn).
  const TextLine* FindOrRender(SDL_Renderer* renderer, TTF_Font* ttf, std::uint64_t fontId, std::string_view text,
                               Align align);
  // A line of one row already rendered, or null.
  const TextLine* Find(std::uint64_t fontId, std::string_view text) const;
  // The text as HarfBuzz must get it, with the font set up for its script and direction.
  const char* Shaped(TTF_Font* ttf, std::string_view text);
  // Frees every texture; the renderer is about to go.
  void Clear();
  std::size_t size() const { return lru_.size(); }
  std::size_t TexturesCreated() const { return texturesCreated_; }

 private:
  struct Key {
    std::uint64_t font = 0;
    int align = 0;  // only multi-line text depends on it; always 0 for one line
    std::string_view text;  // points into the cache entry's own string once stored
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };

  // Most recently drawn first.
  std::list<TextLine> lru_;
  std::unordered_map<Key, std::list<TextLine>::iterator, KeyHash> index_;
  std::size_t texturesCreated_ = 0;
  // Scratch kept between calls so steady frames do not allocate.
  std::string shaped_;
  std::vector<char32_t> shapingScratch_;
};

}  // namespace engine::graphics
