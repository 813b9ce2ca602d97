#include "screen/LocalizationUILabel.h"

#include "engine/Camera.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "engine/Redraw.h"
#include "services/ConfigManager.h"
#include "services/LocalizationManager.h"

namespace {

// Decodes one code point at `i` and moves past it; malformed bytes come back as themselves.
char32_t Next(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra > 0 && i + static_cast<size_t>(extra) >= s.size()) {
    ++i;
    return c;
  }
  char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Pairs where the upper-case letter comes first and the lower one follows it.
bool OddIsLower(char32_t c) {
  return (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177) || (c >= 0x0218 && c <= 0x0233) ||
         (c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F) ||
         (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF);
}

char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return 'I';
  if (OddIsLower(c)) return (c & 1) ? c - 1 : c;
  // Latin Extended-A where the lower-case letter is the even one of its pair.
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return (c & 1) ? c : c - 1;
  if (c == 0x01A1 || c == 0x01B0) return c - 1;  // Vietnamese o and u with horn
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return c;
}

enum class Script { Other, Thai, Arabic, Hangul, Cjk };

Script ScriptOf(char32_t c) {
  if (c >= 0x0E00 && c <= 0x0E7F) return Script::Thai;
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
      (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return Script::Arabic;
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
      (c >= 0xAC00 && c <= 0xD7FF))
    return Script::Hangul;
  if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF))
    return Script::Cjk;
  return Script::Other;
}

// The width of `text` in `fontPath` at font size 1, measured at a fixed pixel size; 0 when there
// is nothing to measure with.
float UnitWidth(std::string_view text, const std::string& fontPath) {
  constexpr int kProbe = 64;
  engine::Graphics* g = engine::RenderContext::graphics();
  if (!g || text.empty() || fontPath.empty()) return 0.f;
  const engine::Font* font = engine::FontLibrary::Get(*g, fontPath, kProbe);
  if (!font) return 0.f;
  return g->MeasureText(*font, text).x / static_cast<float>(kProbe);
}

}  // namespace

std::string LocalizationUILabel::ToUpper(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) Append(out, Upper(Next(utf8, i)));
  return out;
}

std::string LocalizationUILabel::FontFor(std::string_view text, const std::string& baseFont) {
  Script script = Script::Other;
  for (size_t i = 0; i < text.size() && script == Script::Other;) script = ScriptOf(Next(text, i));
  const bool bold = baseFont.find("Bold") != std::string::npos;
  std::string face;
  switch (script) {
    case Script::Other: return baseFont;
    case Script::Thai: face = engine::Graphics::FindFont(bold ? "NotoSansThai-Bold" : "NotoSansThai-Regular"); break;
    case Script::Arabic:
      face = engine::Graphics::FindFont(bold ? "NotoSansArabic-Bold" : "NotoSansArabic-Regular");
      break;
    // The CJK fallback face has no Hangul syllables.
    case Script::Hangul: face = engine::Graphics::FindFont(bold ? "NanumGothicBold" : "NanumGothic"); break;
    case Script::Cjk: face = engine::Graphics::FindFont("DroidSansFallbackFull"); break;
  }
  return face.empty() ? baseFont : face;
}

void LocalizationUILabel::OnEnable() { Show(); }

void LocalizationUILabel::Update() {
  if ((waitingForTable_ && ConfigManager::localizationTable) ||
      (waitingForFont_ && !engine::Graphics::FontArriving(waitingFont_)))
    Show();
}

void LocalizationUILabel::Show() {
  auto* label = gameObject()->GetComponent<engine::Text>();
  if (!label) return;
  if (!baseFontKnown_) {
    baseFont_ = label->fontPath;
    baseSize_ = label->fontSize;
    baseFontKnown_ = true;
  }
  waitingForTable_ = !ConfigManager::localizationTable;
  std::string value = LocalizationManager::instance().GetString(id);
  if (isUpper) value = ToUpper(value);
  const std::string oldFont = label->fontPath;
  const float oldSize = label->fontSize;
  label->fontPath = FontFor(value, baseFont_);
  label->fontSize = baseSize_;
  // A face still on its way (a page fetches some by need): measured and drawn once it is there.
  waitingForFont_ = engine::Graphics::FontArriving(label->fontPath);
  if (waitingForFont_) waitingFont_ = label->fontPath;
  if (maxWidth > 0.f) {
    const float width = UnitWidth(value, label->fontPath) * baseSize_;
    if (width > maxWidth) label->fontSize = baseSize_ * maxWidth / width;
  }
  if (label->fontPath != oldFont || label->fontSize != oldSize) engine::Redraw::Mark();
  label->text(value);
}
