#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// The Unicode bidirectional algorithm for one line of text, from GNU FriBidi. The paragraph
// takes the direction of its first strong letter (left to right when it has none).
namespace bidi {

// The embedding level of each code point of `utf8` (even: left to right, odd: right to left),
// into `levels`, one a code point.
void Levels(std::string_view utf8, std::vector<std::uint8_t>& levels);

// The display order, left to right, of items at `levels` (rule L2: from the highest level down
// to the lowest odd one, every stretch at that level or above is reversed): their indices, into
// `order`.
void Order(const std::vector<std::uint8_t>& levels, std::vector<std::size_t>& order);

// The code points of `utf8` as they stand on the screen, left to right, a character in a
// right-to-left stretch replaced by its mirror image ("(" there is drawn ")").
void Visual(std::string_view utf8, std::vector<char32_t>& visual);

// The character's mirror image ("(" for ")"), or itself when it has none.
char32_t Mirror(char32_t c);

}  // namespace bidi
}  // namespace engine
