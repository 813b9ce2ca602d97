#include "screen/LocalizationUILabel.h"

#include <optional>

#include "engine/Camera.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "engine/Redraw.h"
#include "engine/Utf8.h"
#include "services/ConfigManager.h"
#include "services/LocalizationManager.h"

namespace {

using engine::NextCodepoint;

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

size_t Dist(size_t a, size_t b) { return a > b ? a - b : b - a; }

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

// The widest line of `text` at font size 1.
float WidestLine(std::string_view text, const std::string& fontPath) {
  float widest = 0.f;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    widest = std::max(widest, UnitWidth(text.substr(start, end - start), fontPath));
    start = end + 1;
  }
  return widest;
}

// Where a one-line text breaks into two: the space nearest its middle, else (Thai, Chinese,
// Japanese, one long word) the character boundary nearest it.
size_t BreakNearMiddle(std::string_view text) {
  const size_t middle = text.size() / 2;
  size_t best = std::string_view::npos;
  for (size_t i = text.find(' '); i != std::string_view::npos; i = text.find(' ', i + 1))
    if (i > 0 && i + 1 < text.size() && (best == std::string_view::npos || Dist(i, middle) < Dist(best, middle))) best = i;
  if (best != std::string_view::npos) return best;
  size_t prev = 0;
  for (size_t i = 0; i < text.size();) {
    NextCodepoint(text, i);
    // Thai marks above and below and the Arabic harakat join the letter before them.
    if (i < text.size()) {
      size_t j = i;
      const char32_t c = NextCodepoint(text, j);
      const bool joins = (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32 && c != 0x0E33) || (c >= 0x0E47 && c <= 0x0E4E) ||
                         (c >= 0x064B && c <= 0x065F);
      if (joins) continue;
    }
    if (i >= middle) return (i - middle <= middle - prev || prev == 0) && i < text.size() ? i : prev;
    prev = i;
  }
  return std::string_view::npos;
}

}  // namespace

float LocalizationUILabel::ShrinkSize(std::string_view value, const std::string& fontPath, float baseSize,
                                      float maxWidth) {
  const float width = WidestLine(value, fontPath) * baseSize;
  return width > maxWidth && width > 0.f ? baseSize * maxWidth / width : baseSize;
}

void LocalizationUILabel::Fit(std::string& value, const std::string& fontPath, float baseSize, float maxWidth,
                              float& fontSize) {
  fontSize = baseSize;
  const float width = WidestLine(value, fontPath) * baseSize;
  if (width <= maxWidth || width <= 0.f) return;
  const float floor = baseSize * kFloorShare;
  fontSize = baseSize * maxWidth / width;
  if (fontSize >= floor || value.find('\n') != std::string::npos) return;
  // Too long even at the floor size: two lines, each as large as it can be up to the base size.
  const size_t cut = BreakNearMiddle(value);
  if (cut == std::string::npos || cut == 0) return;
  if (value[cut] == ' ')
    value[cut] = '\n';
  else
  {
    std::string broken;
    broken.reserve(value.size() + 1);
    broken.append(value, 0, cut).push_back('\n');
    broken.append(value, cut, std::string::npos);
    value.swap(broken);
  }
  fontSize = std::min(baseSize, maxWidth / WidestLine(value, fontPath));
}

std::string LocalizationUILabel::ToUpper(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) Append(out, Upper(NextCodepoint(utf8, i)));
  return out;
}

std::string LocalizationUILabel::FontFor(std::string_view text, const std::string& baseFont) {
  Script script = Script::Other;
  for (size_t i = 0; i < text.size() && script == Script::Other;) script = ScriptOf(NextCodepoint(text, i));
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

const std::string* LocalizationUILabel::RunFont(char32_t c, const std::string& baseFont) {
  // Only spaces go with any face: the Thai face, for one, has no digits or stops.
  if (c == ' ' || c == 0x3000) return nullptr;
  const Script script = ScriptOf(c);
  if (script == Script::Other) return &baseFont;
  const bool bold = baseFont.find("Bold") != std::string::npos;
  // Each face is looked up the first time a run needs it: a page fetches a face when asked for
  // it, so an English player never downloads the Thai, Arabic, Hangul or CJK ones.
  struct Face {
    const char* family;
    std::optional<std::string> path;
  };
  static Face faces[][2] = {{{"NotoSansThai-Regular", {}}, {"NotoSansThai-Bold", {}}},
                            {{"NotoSansArabic-Regular", {}}, {"NotoSansArabic-Bold", {}}},
                            {{"NanumGothic", {}}, {"NanumGothicBold", {}}},
                            {{"DroidSansFallbackFull", {}}, {"DroidSansFallbackFull", {}}}};
  const int row = script == Script::Thai ? 0 : script == Script::Arabic ? 1 : script == Script::Hangul ? 2 : 3;
  Face& face = faces[row][bold ? 1 : 0];
  if (!face.path) face.path = engine::Graphics::FindFont(face.family);
  return face.path->empty() ? &baseFont : &*face.path;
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
  if (!value.empty()) value += suffix;
  const std::string oldFont = label->fontPath;
  const float oldSize = label->fontSize;
  // Text drawn run by run keeps its own face for the runs of Latin, digits and signs.
  label->fontPath = label->fontPerRun ? baseFont_ : FontFor(value, baseFont_);
  label->fontSize = baseSize_;
  // A face still on its way (a page fetches some by need): measured and drawn once it is there.
  waitingForFont_ = engine::Graphics::FontArriving(label->fontPath);
  if (waitingForFont_) waitingFont_ = label->fontPath;
  if (maxWidth > 0.f) Fit(value, label->fontPath, baseSize_, maxWidth, label->fontSize);
  if (label->fontPath != oldFont || label->fontSize != oldSize) engine::Redraw::Mark();
  label->text(value);
}
