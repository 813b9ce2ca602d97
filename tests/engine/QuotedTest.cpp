/*
 * Pins how arbitrary bytes become readable text. Quoted wraps its result in single quotes and
 * escapes quotes and backslashes inside it, while Printable adds no quotes and leaves an
 * apostrophe alone; text cut at the limit ends with its full byte count.
 */
#include "engine/Quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedTest, EscapesWhatATerminalWouldObeyAndCutsLongText) {
  struct Case {
    std::string in;
    std::string quoted;
  };
  // In the last row the 100-byte limit falls inside the two-byte character, so 99 + 2 = 101 bytes
  // are kept.
  const Case cases[] = {
      {"plain text", "'plain text'"},
      {"", "''"},
      {"it's a \\ path", "'it\\'s a \\\\ path'"},
      {"\n\r\t\x1b[2J\x7f", "'\\n\\r\\t\\x1b[2J\\x7f'"},
      {"caf\xc3\xa9 \xe0\xb8\x81 \xf0\x9f\x8e\xae", "'caf\xc3\xa9 \xe0\xb8\x81 \xf0\x9f\x8e\xae'"},  // UTF-8 stays readable
      {"\xc2\x9b", "'\\xc2\\x9b'"},                    // a C1 control, even well encoded
      {"\xc0\xaf \xed\xa0\x80 \xff \xe2\x82", "'\\xc0\\xaf \\xed\\xa0\\x80 \\xff \\xe2\\x82'"},  // overlong, surrogate, stray, cut short
      {std::string(150, 'a'), "'" + std::string(100, 'a') + "'... (150 bytes)"},
      {std::string(99, 'a') + "\xc3\xa9z", "'" + std::string(99, 'a') + "\xc3\xa9'... (102 bytes)"},  // a character is never split
  };
  for (const Case& c : cases) EXPECT_EQ(engine::Quoted(c.in), c.quoted) << c.in;
  EXPECT_EQ(engine::Printable("it's\x01", 3), "it'... (5 bytes)");
  EXPECT_EQ(engine::Printable("it's\x01"), "it's\\x01");
}

}  // namespace
