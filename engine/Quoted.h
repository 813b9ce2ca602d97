#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Outside text (a file's line, an argument, a path) made fit for one log or error line: control
// bytes, backslashes and bytes that are not UTF-8 are written as escapes (\n, \t, \\, \xNN), so
// nothing reaches a terminal as a control code, and text longer than `limit` bytes is cut with
// its whole length said, so a 10 MB line stays a short log line.
inline constexpr std::size_t kQuotedLimit = 100;
inline constexpr std::size_t kQuotedPathLimit = 300;  // a path a person may still need whole

// Between single quotes (a quote inside is \'): 'text' or 'the fir'... (12345 bytes).
std::string Quoted(std::string_view text, std::size_t limit = kQuotedLimit);
// The same with no quotes around it, for names and paths inside a sentence.
std::string Printable(std::string_view text, std::size_t limit = kQuotedLimit);

}  // namespace engine
