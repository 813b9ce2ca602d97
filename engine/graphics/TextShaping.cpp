#include "engine/graphics/TextShaping.h"

#include <algorithm>

#include "engine/Utf8.h"

namespace engine::graphics {

namespace {
// SDL_ttf hands a whole line to HarfBuzz as one run, in the direction and script set on the
// font, and does no bidirectional reordering of its own. So a text with Arabic or Hebrew
// letters is shaped right to left in its script (joined letters, right order), after its runs
// of Latin letters and digits are reversed so that they still read left to right; any other
// text is shaped left to right in the script of its first letter that is not Latin.

bool IsRightToLeft(char32_t c) {
  if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return false;  // digits read left to right
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Spaces, punctuation and symbols take the direction of the letters around them.
bool IsNeutral(char32_t c) {
  if (c < 0x80) return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  return (c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
         (c >= 0x3000 && c <= 0x303F) || c == 0x060C || c == 0x061B || c == 0x061F || c == 0x06D4;
}

const char* ScriptOf(char32_t c) {
  if (c >= 0x0E00 && c <= 0x0E7F) return "Thai";
  if (c >= 0x0400 && c <= 0x052F) return "Cyrl";
  if (c >= 0x0370 && c <= 0x03FF) return "Grek";
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF)) return "Hang";
  if (c >= 0x3040 && c <= 0x309F) return "Hira";
  if (c >= 0x30A0 && c <= 0x30FF) return "Kana";
  if ((c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return "Hani";
  return nullptr;
}

char32_t MirroredBracket(char32_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    default: return c;
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void PrepareShaping(TTF_Font* ttf, std::string_view text, std::string& out, std::vector<char32_t>& scratch) {
  bool rtl = false, arabic = false;
  const char* script = nullptr;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextCodepoint(text, i);
    if (IsRightToLeft(c)) {
      rtl = true;
      arabic = arabic || c >= 0x0600;
    } else if (!script) {
      script = ScriptOf(c);
    }
  }
  out.assign(text.data(), text.size());
  if (!rtl) {
    TTF_SetFontDirection(ttf, TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(ttf, script ? script : "Latn");
    return;
  }
  TTF_SetFontDirection(ttf, TTF_DIRECTION_RTL);
  TTF_SetFontScriptName(ttf, arabic ? "Arab" : "Hebr");
  scratch.clear();
  for (size_t i = 0; i < text.size();) scratch.push_back(NextCodepoint(text, i));
  // Each run from a left-to-right letter or digit to the last one before a right-to-left letter
  // or a line break is reversed, brackets swapped, so that shaping right to left restores it.
  const size_t n = scratch.size();
  for (size_t i = 0; i < n;) {
    const char32_t c = scratch[i];
    if (c == '\n' || IsRightToLeft(c) || IsNeutral(c)) {
      ++i;
      continue;
    }
    size_t last = i;
    size_t j = i + 1;
    for (; j < n && scratch[j] != '\n' && !IsRightToLeft(scratch[j]); ++j)
      if (!IsNeutral(scratch[j])) last = j;
    std::reverse(scratch.begin() + long(i), scratch.begin() + long(last) + 1);
    for (size_t k = i; k <= last; ++k) scratch[k] = MirroredBracket(scratch[k]);
    i = last + 1;
  }
  out.clear();
  for (char32_t c : scratch) AppendUtf8(out, c);
}

}  // namespace engine::graphics
