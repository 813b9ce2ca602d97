#pragma once
#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::graphics {

// Sets the font's direction and script for `text` and writes the text to shape into `out`
// (reusing its storage, so a steady frame does not allocate).
void PrepareShaping(TTF_Font* ttf, std::string_view text, std::string& out, std::vector<char32_t>& scratch);

}  // namespace engine::graphics
