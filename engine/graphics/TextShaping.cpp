#include "engine/graphics/TextShaping.h"

#include <algorithm>

#include "engine/Bidi.h"
#include "engine/Utf8.h"

namespace engine::graphics {

namespace {
// SDL_ttf hands a whole line to HarfBuzz as one run, in the direction and script set on the
// font, and does no bidirectional reordering of its own. So a text with Arabic or Hebrew
// letters is put in its display order by the bidirectional algorithm (engine/Bidi) and handed
// over reversed (and mirrored) to be shaped right to left: the shaper lays it back out in
// display order, and the right-to-left letters reach it in reading order, so they join. Any other text is shaped
// left to right in the script of its first letter that is not Latin.

bool IsRightToLeft(char32_t c) {
  if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return false;  // digits read left to right
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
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
  bidi::Visual(text, scratch);
  std::reverse(scratch.begin(), scratch.end());
  // The shaper mirrors every character of a right-to-left run: mirrored first, each comes out as
  // the algorithm placed it.
  for (char32_t& c : scratch) c = bidi::Mirror(c);
  out.clear();
  for (char32_t c : scratch) AppendUtf8(out, c);
}

}  // namespace engine::graphics
