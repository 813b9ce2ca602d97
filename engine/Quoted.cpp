/*
 * Turns arbitrary bytes into printable text in one left-to-right pass. Both public functions run
 * the same loop and differ only in the quote flag. From 0x80 up, the loop asks the UTF-8 decoder
 * for a length: nonzero copies the sequence whole, zero escapes one byte and resumes at the next.
 */
#include "engine/Quoted.h"

namespace engine {
namespace {

// Length of the well-formed UTF-8 sequence starting at text[i] (no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  std::size_t n = 0;
  unsigned lowest = 0;
  // C0 and C1 could only begin overlong forms, so two-byte sequences need no minimum below.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    lowest = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for n of 2, 3 or 4.
  unsigned code = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (n > 2 && code < lowest) return 0;
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  // U+0080..U+009F are control codes to a terminal as much as the ASCII ones.
  if (code <= 0x9F) return 0;
  return n;
}

std::string Escaped(std::string_view text, std::size_t limit, bool quoted) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  if (quoted) out += '\'';
  std::size_t i = 0;
  // The limit counts input bytes and is tested between characters, so a sequence starting at limit
  // - 1 is still copied whole.
  while (i < text.size() && i < limit) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\' || (quoted && c == '\'')) out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\n') {
      out += "\\n", ++i;
    } else if (c == '\r') {
      out += "\\r", ++i;
    } else if (c == '\t') {
      out += "\\t", ++i;
    } else if (std::size_t n = c >= 0x80 ? Utf8Length(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // U+0085, bytes C2 85, comes here twice and is written as \xc2\x85.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  if (quoted) out += '\'';
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace

std::string Quoted(std::string_view text, std::size_t limit) { return Escaped(text, limit, true); }
std::string Printable(std::string_view text, std::size_t limit) { return Escaped(text, limit, false); }

}  // namespace engine
