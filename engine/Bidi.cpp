/*
 * Runs FriBidi over one line of UTF-8 and puts the text in display order. The text is decoded to
 * code points, each gets an embedding level, and the levels give a permutation of indices through
 * which the visual string is read. The vectors are indexed by code point, not by byte, and nothing
 * is kept between calls.
 */
#include "engine/Bidi.h"

#include <algorithm>

#include "engine/Utf8.h"

#include <fribidi.h>

namespace engine::bidi {

namespace {
void Codepoints(std::string_view utf8, std::vector<char32_t>& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) out.push_back(NextCodepoint(utf8, i));
}
}  // namespace

void Levels(std::string_view utf8, std::vector<std::uint8_t>& levels) {
  std::vector<char32_t> text;
  Codepoints(utf8, text);
  // Filled with zeros first, so when FriBidi fails the caller still has one level per code point,
  // all left to right.
  levels.assign(text.size(), 0);
  if (text.empty()) return;
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> out(text.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong letter
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, out.data()) == 0) return;
  for (size_t i = 0; i < text.size(); ++i) levels[i] = static_cast<std::uint8_t>(out[i]);
}

void Order(const std::vector<std::uint8_t>& levels, std::vector<std::size_t>& order) {
  order.resize(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (levels.empty()) return;
  const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
  std::uint8_t lowestOdd = 255;
  for (std::uint8_t l : levels)
    if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
  if (lowestOdd == 255) return;  // all left to right
  // Levels 0 1 1 2 2 start as order 0 1 2 3 4; level 2 makes it 0 1 2 4 3, then level 1 makes it 0
  // 3 4 2 1, so the nested stretch reads forwards again.
  for (int level = highest; level >= lowestOdd; --level) {
    for (size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + long(i), order.begin() + long(j));
      i = j;
    }
  }
}

char32_t Mirror(char32_t c) {
  FriBidiChar mirrored = 0;
  if (fribidi_get_mirror_char(c, &mirrored)) return mirrored;
  return c;
}

void Visual(std::string_view utf8, std::vector<char32_t>& visual) {
  std::vector<char32_t> text;
  Codepoints(utf8, text);
  std::vector<std::uint8_t> levels;
  // Decodes the same string again, so `levels` and `text` have equal length and one index fits
  // both.
  Levels(utf8, levels);
  std::vector<std::size_t> order;
  Order(levels, order);
  visual.clear();
  for (std::size_t i : order) {
    visual.push_back(levels[i] % 2 == 1 ? Mirror(text[i]) : text[i]);
  }
}

}  // namespace engine::bidi
