#include "engine/Drawable.h"

#include "engine/Bidi.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Redraw.h"
#include "engine/Utf8.h"

namespace engine {

// The smaller ratio wins, so neither side overflows, and the rest is split evenly into bars. For a
// 720x1280 design on a 1920x1080 output the ratios are 2.67 and 0.84375; the second is taken, the
// design becomes 607.5 wide and offsetX is 656.25, with offsetY 0.
void View2D::Fit(int outputWidth, int outputHeight) {
  scale = std::min(outputWidth / designWidth, outputHeight / designHeight);
  offsetX = (outputWidth - designWidth * scale) * 0.5f;
  offsetY = (outputHeight - designHeight * scale) * 0.5f;
}

void Drawable::color(const Color& value) {
  if (color_ == value) return;
  color_ = value;
  Redraw::Mark();
}

// Computed from the transform at the time of the call. World y points up, so the returned y is the
// lower edge, which is what the event system's hit test relies on.
RectF Drawable::WorldRect() const {
  Vec3 s = gameObject()->lossyScale();
  Vec3 p = gameObject()->position();
  return {p.x - size.x * s.x * 0.5f, p.y - size.y * s.y * 0.5f, size.x * s.x, size.y * s.y};
}

namespace {
RectF ScreenRect(const Drawable& d, const DrawContext& ctx) {
  Vec3 s = d.gameObject()->lossyScale();
  return ctx.view.ToScreenRect(d.gameObject()->position(), {d.size.x * s.x, d.size.y * s.y});
}
}  // namespace

void SpriteRenderer::Draw(const DrawContext& ctx) {
  if (!sprite || color_.a <= 0.f) return;
  ctx.graphics.DrawTexture(*sprite, ScreenRect(*this, ctx), color_);
}

void ShapeRenderer::Draw(const DrawContext& ctx) {
  RectF r = ScreenRect(*this, ctx);
  // World lengths such as radius and thickness follow the x scale alone, so a shape stretched only
  // in y keeps its corner size.
  float k = ctx.view.scale * gameObject()->lossyScale().x;
  switch (kind) {
    case Kind::Rect: ctx.graphics.FillRect(r, color_); break;
    // Never thinner than one pixel: a thickness of 1 at k = 0.5 would be half a pixel and is
    // raised to 1.
    case Kind::Outline: ctx.graphics.DrawRect(r, color_, std::max(1.f, thickness * k)); break;
    case Kind::RoundedRect: ctx.graphics.FillRoundedRect(r, radius * k, color_); break;
    case Kind::Circle: ctx.graphics.FillCircle(r.x + r.w * 0.5f, r.y + r.h * 0.5f, r.w * 0.5f, color_); break;
    case Kind::VerticalGradient: ctx.graphics.FillVerticalGradient(r, color_, secondColor); break;
  }
}

namespace {
std::map<std::pair<std::string, int>, Font>& Fonts() {
  static std::map<std::pair<std::string, int>, Font> fonts;
  return fonts;
}

// Fonts whose file gave way to a whole face (a page's cut label faces) are opened again from it,
// in place: whoever holds one keeps a valid font, and its new id redraws what it drew.
void ReopenWholeFaces(Graphics& graphics, std::map<std::pair<std::string, int>, Font>& fonts) {
  static std::set<std::string> reopened;
  for (auto& [key, font] : fonts) {
    const std::string file = Graphics::FontFile(key.first);
    if (file == key.first || reopened.count(key.first)) continue;
    Font whole = graphics.LoadFont(file, key.second);
    if (whole.Valid()) font = std::move(whole);
  }
  for (auto& [key, font] : fonts)
    if (Graphics::FontFile(key.first) != key.first) reopened.insert(key.first);
}
}  // namespace

const Font* FontLibrary::Get(Graphics& graphics, const std::string& path, int pixelSize) {
  auto& fonts = Fonts();
  static int filesSeen = 0;
  if (const int changed = Graphics::FontFilesChanged(); changed != filesSeen) {
    filesSeen = changed;
    ReopenWholeFaces(graphics, fonts);
  }
  // Probe without building a key string: paths are few, sizes fewer.
  for (auto& [key, font] : fonts)
    if (key.second == pixelSize && key.first == path) return font.Valid() ? &font : nullptr;
  // A font still arriving is asked for again once it is there, not remembered as missing.
  if (Graphics::FontArriving(path)) return nullptr;
  Font font = graphics.LoadFont(Graphics::FontFile(path), pixelSize);
  auto [it, _] = fonts.emplace(std::make_pair(path, pixelSize), std::move(font));
  return it->second.Valid() ? &it->second : nullptr;
}

// Every pointer Get has returned dangles after this, so callers must not keep one across it.
void FontLibrary::Clear() { Fonts().clear(); }

void Text::text(std::string_view value) {
  if (text_ == value) return;
  text_.assign(value);
  Redraw::Mark();
}

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The first letter of the text is Hebrew or Arabic.
bool StartsRightToLeft(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const char32_t c = NextCodepoint(s, i);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x00C0) return false;
  }
  return false;
}
constexpr size_t kMaxRuns = 16;

bool HasRightToLeft(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const char32_t c = NextCodepoint(s, i);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return true;
  }
  return false;
}

// Text with right-to-left letters is laid out by the bidirectional algorithm (engine/Bidi):
// its runs are cut where the level changes, so each stands at one level.
struct RunLevels {
  std::uint8_t level[kMaxRuns] = {};
  bool any = false;  // the text has right-to-left letters
};

void SplitByLevel(std::string_view text, Text::Run* runs, size_t& n, RunLevels& out) {
  out.any = n > 0 && HasRightToLeft(text);
  if (!out.any) return;
  // Kept between frames: a redraw does not allocate.
  static thread_local std::vector<std::uint8_t> levels;
  bidi::Levels(text, levels);
  Text::Run split[kMaxRuns];
  size_t count = 0, cp = 0;
  size_t r = 0;
  for (size_t i = 0; i < text.size() && r < n;) {
    const size_t runEnd = static_cast<size_t>(runs[r].text.data() - text.data()) + runs[r].text.size();
    const size_t start = i;
    const std::uint8_t level = cp < levels.size() ? levels[cp] : 0;
    // The stretch of this run at this level.
    while (i < runEnd && (cp < levels.size() ? levels[cp] : 0) == level) NextCodepoint(text, i), ++cp;
    if (count < kMaxRuns) {
      split[count] = Text::Run{text.substr(start, i - start), runs[r].font};
      out.level[count++] = level;
    } else {  // no room: the rest joins the last stretch
      split[count - 1].text = text.substr(static_cast<size_t>(split[count - 1].text.data() - text.data()),
                                          i - static_cast<size_t>(split[count - 1].text.data() - text.data()));
    }
    if (i >= runEnd) ++r;
  }
  n = count;
  for (size_t k = 0; k < n; ++k) runs[k] = split[k];
}

// The runs' display order, left to right. A run of marks alone (a bracket, a stop) at a
// right-to-left level is shaped left to right in its own face: it is handed over as it stands
// there, reversed and mirrored.
void OrderRuns(Text::Run* runs, size_t n, const RunLevels& levels, size_t* order) {
  for (size_t i = 0; i < n; ++i) order[i] = i;
  if (!levels.any || n == 0) return;
  static thread_local std::vector<std::uint8_t> runLevels;
  static thread_local std::vector<size_t> visual;
  runLevels.assign(levels.level, levels.level + n);
  bidi::Order(runLevels, visual);
  for (size_t i = 0; i < n; ++i) order[i] = visual[i];
  static thread_local std::string mirrored[kMaxRuns];
  for (size_t r = 0; r < n; ++r) {
    if (levels.level[r] % 2 == 0 || HasRightToLeft(runs[r].text)) continue;
    std::string& out = mirrored[r];
    out.clear();
    size_t end = runs[r].text.size();
    while (end > 0) {
      size_t start = end - 1;
      while (start > 0 && (static_cast<unsigned char>(runs[r].text[start]) & 0xC0) == 0x80) --start;
      size_t at = start;
      AppendUtf8(out, bidi::Mirror(NextCodepoint(runs[r].text, at)));
      end = start;
    }
    runs[r].text = out;
  }
}
}  // namespace

// Characters without a face of their own join the run before them, or the first run when they lead
// the text. With face A for Latin and B for Hebrew, "ab " followed by a Hebrew word gives {"ab ",
// A} and {the word, B}. The runs hold views into `text` and pointers to the face names, so both
// must outlive them.
size_t Text::Runs(std::string_view text, const std::string& baseFont, Run* out, size_t max) {
  if (max == 0 || text.empty()) return 0;
  size_t count = 0, start = 0;
  const std::string* current = nullptr;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const char32_t cp = NextCodepoint(text, i);
    const std::string* face = runFont ? runFont(cp, baseFont) : &baseFont;
    if (!face || face == current || (current && *face == *current)) continue;
    if (current && count + 1 < max) {
      out[count++] = Run{text.substr(start, at - start), current};
      start = at;
    }
    // Once only the last slot is left the face no longer changes, and that run takes all the
    // remaining text, whatever its script.
    if (!current || count + 1 < max) current = face;
  }
  out[count++] = Run{text.substr(start), current ? current : &baseFont};
  return count;
}

void Text::DrawRuns(const DrawContext& ctx, int pixelSize, float x, float centreY) {
  Run runs[kMaxRuns];
  size_t n = fontPerRun ? Runs(text_, fontPath, runs, kMaxRuns) : 0;
  if (n == 0) {
    runs[0] = Run{text_, &fontPath};
    n = 1;
  }
  RunLevels levels;
  SplitByLevel(text_, runs, n, levels);
  const Font* fonts[kMaxRuns] = {};
  float widths[kMaxRuns] = {};
  float total = 0.f;
  for (size_t i = 0; i < n; ++i) {
    fonts[i] = FontLibrary::Get(ctx.graphics, *runs[i].font, pixelSize);
    widths[i] = fonts[i] ? ctx.graphics.MeasureText(*fonts[i], runs[i].text).x : 0.f;
    total += widths[i];
  }
  // Cut to the width, code point by code point, keeping room for the ellipsis.
  const Font* base = FontLibrary::Get(ctx.graphics, fontPath, pixelSize);
  const float limit = maxWidth * ctx.view.scale * gameObject()->lossyScale().x;
  bool cut = false;
  if (maxWidth > 0.f && total > limit && base) {
    cut = true;
    const float room = limit - ctx.graphics.MeasureText(*base, kEllipsis).x;
    total = 0.f;
    size_t kept = 0;
    for (; kept < n; ++kept) {
      if (total + widths[kept] <= room) {
        total += widths[kept];
        continue;
      }
      std::string_view t = runs[kept].text;
      size_t end = 0, next = 0;
      float w = 0.f;
      while (next < t.size() && fonts[kept]) {
        size_t probe = next;
        NextCodepoint(t, probe);
        const float pw = ctx.graphics.MeasureText(*fonts[kept], t.substr(0, probe)).x;
        if (total + pw > room) break;
        end = next = probe;
        w = pw;
      }
      runs[kept].text = t.substr(0, end);
      widths[kept] = w;
      total += w;
      ++kept;
      break;
    }
    n = kept;
    total += ctx.graphics.MeasureText(*base, kEllipsis).x;
  }
  float left = x;
  if (align == Align::Center) left -= total * 0.5f;
  if (align == Align::Right) left -= total;
  // The runs stand in the order of the bidirectional algorithm (each shaped in its own
  // direction); a text that starts in a right-to-left script ends on the left, with its ellipsis.
  const bool rtl = StartsRightToLeft(text_);
  if (cut && rtl) {
    ctx.graphics.DrawText(*base, kEllipsis, left, centreY - base->LineHeight() * 0.5f, color_);
    left += ctx.graphics.MeasureText(*base, kEllipsis).x;
  }
  size_t order[kMaxRuns];
  OrderRuns(runs, n, levels, order);
  for (size_t k = 0; k < n; ++k) {
    const size_t i = order[k];
    if (!fonts[i] || runs[i].text.empty()) continue;
    ctx.graphics.DrawText(*fonts[i], runs[i].text, left, centreY - fonts[i]->LineHeight() * 0.5f, color_);
    left += widths[i];
  }
  if (cut && !rtl) ctx.graphics.DrawText(*base, kEllipsis, left, centreY - base->LineHeight() * 0.5f, color_);
}

float Text::DrawLineRuns(Graphics& graphics, std::string_view text, const std::string& baseFont, int pixelSize,
                         float left, float centreY, Color color) {
  Run runs[kMaxRuns];
  size_t n = Runs(text, baseFont, runs, kMaxRuns);
  RunLevels levels;
  SplitByLevel(text, runs, n, levels);
  size_t order[kMaxRuns];
  OrderRuns(runs, n, levels, order);
  float x = left;
  for (size_t k = 0; k < n; ++k) {
    const Run& run = runs[order[k]];
    const Font* font = FontLibrary::Get(graphics, *run.font, pixelSize);
    if (!font || run.text.empty()) continue;
    graphics.DrawText(*font, run.text, x, centreY - font->LineHeight() * 0.5f, color);
    x += graphics.MeasureText(*font, run.text).x;
  }
  return x - left;
}

void Text::Draw(const DrawContext& ctx) {
  if (text_.empty() || color_.a <= 0.f || fontPath.empty()) return;
  float px = fontSize * ctx.view.scale * gameObject()->lossyScale().y;
  // Fonts are cached by whole pixel size, so the size is rounded; the floor of 4 keeps tiny scales
  // from asking for a zero-sized font.
  const int pixelSize = std::max(4, static_cast<int>(std::lround(px)));
  Vec2 c = ctx.view.ToScreen(gameObject()->position());
  float x = c.x;
  float halfWidth = size.x * gameObject()->lossyScale().x * ctx.view.scale * 0.5f;
  if (align == Align::Left) x -= halfWidth;
  if (align == Align::Right) x += halfWidth;
  if (fontPerRun || maxWidth > 0.f) {
    DrawRuns(ctx, pixelSize, x, c.y);
    return;
  }
  const Font* font = FontLibrary::Get(ctx.graphics, fontPath, pixelSize);
  if (!font) return;
  // Lines are centred on the object as one block.
  const float lines = 1.f + static_cast<float>(std::count(text_.begin(), text_.end(), '\n'));
  // Three lines of height 20 start 30 pixels above the centre.
  ctx.graphics.DrawText(*font, text_, x, c.y - font->LineHeight() * 0.5f * lines, color_, align);
}

}  // namespace engine
