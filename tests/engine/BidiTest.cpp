#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Bidi.h"

namespace {

std::string Utf8(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t c : cps) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Mixed text in the order it stands on the screen, left to right. The Arabic words are written
// here in their reading order, so a word shown reversed is a word laid out right to left.
TEST(Bidi, MixedTextInItsVisualOrder) {
  struct Case {
    const char* logical;
    const char* visual;
  };
  const Case cases[] = {
      {"Ali", "Ali"},
      {"\u0639\u0644\u064a", "\u064a\u0644\u0639"},                          // علي, right to left
      {"(\u0639\u0644\u064a)", "(\u064a\u0644\u0639)"},                      // (علي): brackets stay round it
      {"Ali \u0639\u0644\u064a", "Ali \u064a\u0644\u0639"},                  // a Latin name first: left to right
      {"\u0639\u0644\u064a Ali", "Ali \u064a\u0644\u0639"},                  // an Arabic name first: from the right
      {"Ali (\u0639\u0644\u064a)", "Ali (\u064a\u0644\u0639)"},
      {"\u0639\u0644\u064a (Ali)", "(Ali) \u064a\u0644\u0639"},
      {"\u0639\u0644\u064a 123", "123 \u064a\u0644\u0639"},                  // digits keep their order
      {"\u0639\u0644\u064a 123!", "!123 \u064a\u0644\u0639"},                // the mark ends it, on the left
      {"\u041f\u0440\u0438\u0432\u0435\u0442 \u30e6\u30ad", "\u041f\u0440\u0438\u0432\u0435\u0442 \u30e6\u30ad"},
      {"mega-\u30e6\u30ad", "mega-\u30e6\u30ad"},
      {"\u05e9\u05dc\u05d5\u05dd!", "!\u05dd\u05d5\u05dc\u05e9"},          // שלום!: the mark ends it on the left
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> visual;
    engine::bidi::Visual(c.logical, visual);
    EXPECT_EQ(Utf8(visual), c.visual) << c.logical;
  }
}

TEST(Bidi, LevelsAndTheirDisplayOrder) {
  std::vector<std::uint8_t> levels;
  engine::bidi::Levels("ab \u0639\u0644 cd", levels);
  EXPECT_EQ(levels, (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 0, 0, 0}));
  std::vector<std::size_t> order;
  engine::bidi::Order({0, 1, 1, 2, 2, 1, 0}, order);
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 5, 3, 4, 2, 1, 6}));
}

}  // namespace
