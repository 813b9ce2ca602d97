#include "engine/Graphics.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/ImageCodec.h"
#include "engine/Log.h"
#include "engine/Utf8.h"
#include "engine/Window.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

void LogSdlError(std::string_view what, const char* detail) {
  std::string line(what);
  line += ": ";
  line += detail ? detail : "unknown error";
  Log::Error(line);
}

Uint8 Channel(float v) {
  return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) { return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// SDL_image keeps no count of its users; two Graphics must not unload it under each other.
std::mutex gImageMutex;
int gImageUsers = 0;

void ImageUp() {
  std::lock_guard lock(gImageMutex);
  if (gImageUsers++ == 0) {
    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(wanted) & wanted) != wanted) LogSdlError("Graphics: image codecs", IMG_GetError());
  }
}

void ImageDown() {
  std::lock_guard lock(gImageMutex);
  if (gImageUsers > 0 && --gImageUsers == 0) IMG_Quit();
}

std::atomic<std::uint64_t> gNextFontId{1};

struct TextKey {
  std::uint64_t font = 0;
  int align = 0;  // only multi-line text depends on it; always 0 for one line
  std::string_view text;  // points into the cache entry's own string once stored
  bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
  std::size_t operator()(const TextKey& k) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h ^= std::hash<std::uint64_t>{}(k.font * 4 + std::uint64_t(k.align)) + 0x9e3779b97f4a7c15ull +
         (h << 6) + (h >> 2);
    return h;
  }
};

struct TextEntry {
  std::uint64_t font = 0;
  int align = 0;
  std::string text;
  SDL_Texture* texture = nullptr;  // null when the line could not be rendered: not retried
  int width = 0, height = 0;
};

// A one-colour shape filled once (software rendering): a texture to blend when it is
// translucent, the rows of pixels it covers when it is opaque. Its vertices and indices relative
// to the shape's corner are the key.
struct ShapeEntry {
  std::uint64_t hash = 0;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  SDL_Texture* texture = nullptr;
  std::vector<SDL_Rect> rows;  // opaque: runs of covered pixels, equal rows merged
  int width = 0, height = 0;
  std::uint64_t used = 0;
};
constexpr std::size_t kShapeCacheCapacity = 64;
constexpr int kLargestCachedShape = 2048;  // a side, in pixels
// The most pixels a texture kept by the shape or scaled-copy cache may have (1 MB each).
constexpr int kLargestCachedTexture = 512 * 512;

// A texture's part scaled once to the size it is shown at (software rendering).
struct ScaledEntry {
  SDL_Texture* source = nullptr;
  SDL_Rect src{};
  int width = 0, height = 0;
  int epoch = -1;  // the textures' count when it was made: a texture filled since may differ
  SDL_Texture* texture = nullptr;
  std::uint64_t used = 0;
};
constexpr std::size_t kScaledCacheCapacity = 32;

// A slot for a new entry: a fresh one while there is room, else the least recently used one,
// its texture freed.
template <class Entry>
Entry& FreeSlot(std::vector<Entry>& entries, std::size_t capacity) {
  if (entries.size() < capacity) return entries.emplace_back();
  Entry& oldest = *std::min_element(entries.begin(), entries.end(),
                                    [](const Entry& a, const Entry& b) { return a.used < b.used; });
  if (oldest.texture) SDL_DestroyTexture(oldest.texture);
  oldest = Entry{};
  return oldest;
}

// While it lives, drawing goes unblended into `texture`, cleared to transparent first; then the
// renderer draws where it did before, blending again.
class IntoClearTexture {
 public:
  IntoClearTexture(SDL_Renderer* renderer, SDL_Texture* texture)
      : renderer_(renderer), target_(SDL_GetRenderTarget(renderer)) {
    SDL_SetRenderTarget(renderer_, texture);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
  }
  ~IntoClearTexture() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, target_);
  }
  IntoClearTexture(const IntoClearTexture&) = delete;
  IntoClearTexture& operator=(const IntoClearTexture&) = delete;

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* target_;
};

// One recorded draw call of a kept-picture frame. Geometry and text point into the frame's own
// vertex, index and byte stores, so two frames' calls compare by value.
struct DrawCommand {
  enum class Kind : std::uint8_t { Fill, Geometry, Line, Copy, Text };
  Kind kind = Kind::Fill;
  bool opaque = false;   // drawn without blending
  bool clipped = false;  // `clip` applies
  bool atomic = false;   // changes when clipped (scaled copies, lines): redrawn whole or not at all
  SDL_Color color{};
  SDL_Rect clip{};
  SDL_FRect rect{};       // fill rect, copy destination, line ends (x, y, x2, y2), text left/top
  SDL_Rect src{};         // copy
  SDL_Texture* texture = nullptr;
  const Font* font = nullptr;
  std::uint64_t fontId = 0;
  int align = 0;
  std::uint32_t first = 0, count = 0;            // vertices, or text bytes
  std::uint32_t firstIndex = 0, indexCount = 0;  // geometry
  SDL_Rect bounds{};  // every pixel the call can touch
};

struct FrameRecord {
  std::vector<DrawCommand> commands;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::string text;
  void Clear() {
    commands.clear();
    vertices.clear();
    indices.clear();
    text.clear();
  }
};

bool SameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

bool SameCommand(const DrawCommand& a, const FrameRecord& ra, const DrawCommand& b, const FrameRecord& rb) {
  if (a.kind != b.kind || a.opaque != b.opaque || a.clipped != b.clipped || !SameColor(a.color, b.color) ||
      !SameRect(a.bounds, b.bounds) || !SameFRect(a.rect, b.rect) || (a.clipped && !SameRect(a.clip, b.clip)))
    return false;
  switch (a.kind) {
    case DrawCommand::Kind::Fill:
    case DrawCommand::Kind::Line:
      return true;
    case DrawCommand::Kind::Copy:
      return a.texture == b.texture && SameRect(a.src, b.src);
    case DrawCommand::Kind::Text:
      return a.fontId == b.fontId && a.align == b.align && a.count == b.count &&
             std::memcmp(ra.text.data() + a.first, rb.text.data() + b.first, a.count) == 0;
    case DrawCommand::Kind::Geometry:
      return a.count == b.count && a.indexCount == b.indexCount &&
             std::memcmp(ra.vertices.data() + a.first, rb.vertices.data() + b.first, a.count * sizeof(SDL_Vertex)) == 0 &&
             std::memcmp(ra.indices.data() + a.firstIndex, rb.indices.data() + b.firstIndex, a.indexCount * sizeof(int)) == 0;
  }
  return false;
}

bool Touches(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  out = {x0, y0, x1 - x0, y1 - y0};
  return x1 > x0 && y1 > y0;
}

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// The areas to redraw: a few disjoint rects, merged as they touch; many become one.
class DirtyRects {
 public:
  static constexpr std::size_t kMax = 8;
  void Clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  const SDL_Rect& operator[](std::size_t i) const { return rects_[i]; }
  void Add(SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    for (std::size_t i = 0; i < count_;) {
      if (Touches(rects_[i], r)) {
        r = Union(rects_[i], r);
        rects_[i] = rects_[--count_];
        i = 0;
      } else {
        ++i;
      }
    }
    if (count_ == kMax) {
      for (std::size_t i = 0; i < count_; ++i) r = Union(r, rects_[i]);
      count_ = 0;
    }
    rects_[count_++] = r;
  }

 private:
  SDL_Rect rects_[kMax];
  std::size_t count_ = 0;
};

// ---------------------------------------------------------------- Shaping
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

// Sets the font's direction and script for `text` and writes the text to shape into `out`
// (reusing its storage, so a steady frame does not allocate).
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

}  // namespace

// ---------------------------------------------------------------- Texture

Texture::~Texture() { Release(); }

Texture::Texture(Texture&& other) noexcept
    : native_(other.native_),
      renderer_(std::move(other.renderer_)),
      width_(other.width_),
      height_(other.height_),
      target_(other.target_) {
  other.native_ = nullptr;
  other.width_ = other.height_ = 0;
  other.target_ = false;
}

Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    Release();
    native_ = other.native_;
    renderer_ = std::move(other.renderer_);
    width_ = other.width_;
    height_ = other.height_;
    target_ = other.target_;
    other.native_ = nullptr;
    other.width_ = other.height_ = 0;
    other.target_ = false;
  }
  return *this;
}

bool Texture::Valid() const { return native_ && !renderer_.expired(); }

void Texture::Release() {
  // A dead renderer already freed its textures.
  if (native_) {
    if (auto epoch = renderer_.lock()) {
      SDL_DestroyTexture(static_cast<SDL_Texture*>(native_));
      ++*epoch;  // a kept picture may show it
    }
  }
  native_ = nullptr;
  renderer_.reset();
  width_ = height_ = 0;
  target_ = false;
}

// ---------------------------------------------------------------- Font

Font::~Font() { Release(); }

Font::Font(Font&& other) noexcept : native_(other.native_), id_(other.id_), size_(other.size_) {
  other.native_ = nullptr;
  other.id_ = 0;
  other.size_ = 0;
}

Font& Font::operator=(Font&& other) noexcept {
  if (this != &other) {
    Release();
    native_ = other.native_;
    id_ = other.id_;
    size_ = other.size_;
    other.native_ = nullptr;
    other.id_ = 0;
    other.size_ = 0;
  }
  return *this;
}

int Font::LineHeight() const {
  return native_ ? TTF_FontHeight(static_cast<TTF_Font*>(native_)) : 0;
}

bool Font::HasGlyph(char32_t codepoint) const {
  return native_ && TTF_GlyphIsProvided32(static_cast<TTF_Font*>(native_), Uint32(codepoint)) != 0;
}

void Font::Release() {
  if (native_) {
    TTF_CloseFont(static_cast<TTF_Font*>(native_));
    TTF_Quit();  // balances the TTF_Init taken in LoadFont
  }
  native_ = nullptr;
  id_ = 0;
  size_ = 0;
}

// ---------------------------------------------------------------- Graphics

struct Graphics::Impl {
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // offscreen only
  SDL_Window* window = nullptr;    // window only
  // Textures watch this to know the renderer still exists; it counts textures made, filled and
  // freed, so a kept picture knows when one it shows may have changed.
  std::shared_ptr<int> alive;
  bool fontsUp = false;
  bool imagesUp = false;
  int screenW = 0, screenH = 0;
  // SDL's software triangle filler truncates vertices to whole pixels, which drags every shape
  // up and left; rounding first keeps circles symmetric.
  bool snapVertices = false;

  // Most recently drawn first.
  std::list<TextEntry> lru;
  std::unordered_map<TextKey, std::list<TextEntry>::iterator, TextKeyHash> index;
  std::size_t texturesCreated = 0;
  std::vector<ShapeEntry> shapes;
  bool shapeCacheOn = true;
  std::uint64_t shapeClock = 0;
  std::vector<SDL_Vertex> shapeScratch;
  std::vector<SDL_Rect> rowScratch;
  std::vector<ScaledEntry> scaled;

  // Scratch kept between calls so steady frames do not allocate.
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<std::uint8_t> pixels;
  std::string cstr;
  std::vector<char32_t> shapingScratch;

  // Kept-picture frames (BeginFrame / EndFrame).
  bool recording = false;
  bool recordPaused = false;  // a texture is bound inside the frame: its drawing goes there at once
  bool recClipped = false;
  SDL_Rect recClip{};
  FrameRecord current, previous;
  bool havePrevious = false;  // the kept picture holds `previous` drawn in full
  bool canvasStale = true;
  int lastEpoch = -1;
  DirtyRects dirty;
  // What the last frame changed, for a software window to send; none means all of it.
  std::array<SDL_Rect, DirtyRects::kMax> shownAreas{};
  int shownCount = 0;
  std::int64_t redrawnPixels = 0;
  std::size_t commandCount = 0;

  bool Recording() const { return recording && !recordPaused; }

  // The picture stays where SDL's software rasterizer draws it: an offscreen surface, or the
  // window's own pixels. A GPU renderer keeps no picture between frames.
  bool KeepsPicture() const {
#ifdef __EMSCRIPTEN__
    return surface != nullptr;  // the page's canvas is drawn whole each frame, as the browser composites it
#else
    return surface || (window && snapVertices);
#endif
  }

  // Something drew straight onto the kept picture, past the kept-picture frames.
  void NoteDirectDraw() {
    if (KeepsPicture() && !recording && SDL_GetRenderTarget(renderer) == nullptr) canvasStale = true;
  }

  void Bump() {
    if (alive) ++*alive;
  }

  // Pixels a call covering [x0, x1) x [y0, y1) may touch, within the output and the clip.
  SDL_Rect BoundsOf(float x0, float y0, float x1, float y1, int margin) const {
    const int l = int(std::floor(std::min(x0, x1))) - margin, t = int(std::floor(std::min(y0, y1))) - margin;
    const int r = int(std::ceil(std::max(x0, x1))) + margin, b = int(std::ceil(std::max(y0, y1))) + margin;
    SDL_Rect out{l, t, r - l, b - t};
    if (!Intersect(out, SDL_Rect{0, 0, screenW, screenH}, out)) return {};
    if (recClipped && !Intersect(out, recClip, out)) return {};
    return out;
  }

  DrawCommand& Record(DrawCommand::Kind kind, SDL_Color c) {
    DrawCommand& cmd = current.commands.emplace_back();
    cmd.kind = kind;
    cmd.color = c;
    cmd.clipped = recClipped;
    cmd.clip = recClip;
    return cmd;
  }

  void EmitFill(const SDL_FRect& r, SDL_Color c, bool opaque) {
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    // Opaque fills need no blending: the same pixels, without SDL's per-pixel blend.
    if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(renderer, &r);
    if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }

  void EmitGeometry(const SDL_Vertex* v, int n, const int* idx, int m, bool opaque) {
    if (snapVertices && shapeCacheOn && DrawCachedShape(v, n, idx, m)) return;
    // Opaque shapes are drawn without blending: the picture is the same, and SDL's software
    // renderer then fills the triangles in place instead of through a temporary surface the
    // size of each triangle (an allocation and a blit per triangle).
    if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer, nullptr, v, n, idx, m);
    if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }

  // SDL's software renderer fills a blended triangle into a temporary surface and blends that
  // onto the picture, each pixel once; an opaque one it fills in place. A shape filled once,
  // unblended, into a clear texture and then blended the same way gives the very same pixels,
  // at the cost of one copy instead of a fill per triangle. Vertices are whole pixels here.
  bool DrawCachedShape(const SDL_Vertex* v, int n, const int* idx, int m) {
    if (n <= 0) return false;
    float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
    for (int i = 0; i < n; ++i) {
      const SDL_Color& c = v[i].color;
      if (c.r != v[0].color.r || c.g != v[0].color.g || c.b != v[0].color.b || c.a != v[0].color.a)
        return false;  // shaded: drawn as it is
      x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
      y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
    }
    const int left = int(x0), top = int(y0), w = int(x1) - left + 1, h = int(y1) - top + 1;
    if (w > kLargestCachedShape || h > kLargestCachedShape) return false;
    if (v[0].color.a != 255 && w * h > kLargestCachedTexture) return false;  // kept as a texture
    shapeScratch.assign(v, v + n);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the relative shape
    auto mix = [&](const void* data, std::size_t size) {
      const auto* b = static_cast<const unsigned char*>(data);
      for (std::size_t i = 0; i < size; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    };
    for (SDL_Vertex& p : shapeScratch) {
      p.position.x -= float(left), p.position.y -= float(top);
      mix(&p, sizeof p);
    }
    mix(idx, std::size_t(m) * sizeof(int));
    ShapeEntry* entry = nullptr;
    for (ShapeEntry& e : shapes)
      if (e.hash == hash && e.vertices.size() == std::size_t(n) && e.indices.size() == std::size_t(m) &&
          std::memcmp(e.vertices.data(), shapeScratch.data(), std::size_t(n) * sizeof(SDL_Vertex)) == 0 &&
          std::memcmp(e.indices.data(), idx, std::size_t(m) * sizeof(int)) == 0) {
        entry = &e;
        break;
      }
    if (!entry) entry = FillShape(hash, idx, m, w, h);
    if (!entry) return false;
    entry->used = ++shapeClock;
    if (!entry->texture) {  // opaque: its rows filled in place, as SDL fills opaque triangles
      rowScratch.assign(entry->rows.begin(), entry->rows.end());
      for (SDL_Rect& r : rowScratch) r.x += left, r.y += top;
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer, v[0].color.r, v[0].color.g, v[0].color.b, v[0].color.a);
      SDL_RenderFillRects(renderer, rowScratch.data(), int(rowScratch.size()));
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      return true;
    }
    const SDL_Rect dst{left, top, entry->width, entry->height};
    SDL_RenderCopy(renderer, entry->texture, nullptr, &dst);
    return true;
  }

  // The runs of covered pixels of a shape filled into `texture` (bound), rows alike merged.
  bool CoveredRows(int w, int h, std::vector<SDL_Rect>& rows) {
    pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0) return false;
    rows.clear();
    std::size_t rowStart = 0;  // the previous row's runs begin here
    for (int y = 0; y < h; ++y) {
      const auto* px = reinterpret_cast<const std::uint32_t*>(pixels.data()) + std::size_t(y) * std::size_t(w);
      const std::size_t before = rows.size();
      for (int x = 0; x < w;) {
        if ((px[x] >> 24) == 0) {
          ++x;
          continue;
        }
        const int from = x;
        while (x < w && (px[x] >> 24) != 0) ++x;
        rows.push_back(SDL_Rect{from, y, x - from, 1});
      }
      // The same runs as the row above: that row's rects grow down by one instead.
      const std::size_t added = rows.size() - before, above = before - rowStart;
      bool same = added > 0 && added == above;
      for (std::size_t i = 0; same && i < added; ++i)
        same = rows[rowStart + i].x == rows[before + i].x && rows[rowStart + i].w == rows[before + i].w &&
               rows[rowStart + i].y + rows[rowStart + i].h == y;
      if (same) {
        for (std::size_t i = 0; i < added; ++i) ++rows[rowStart + i].h;
        rows.resize(before);
      } else {
        rowStart = before;
      }
    }
    return true;
  }

  // A new entry for the shape in `shapeScratch`, in place of the one least recently drawn.
  ShapeEntry* FillShape(std::uint64_t hash, const int* idx, int m, int w, int h) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!texture) return nullptr;  // drawn as it is
    bool rowsRead = false;
    {
      IntoClearTexture into(renderer, texture);
      SDL_RenderGeometry(renderer, nullptr, shapeScratch.data(), int(shapeScratch.size()), idx, m);
      rowsRead = shapeScratch[0].color.a == 255 && CoveredRows(w, h, rowScratch);
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (rowsRead) {
      SDL_DestroyTexture(texture);
      texture = nullptr;
    }
    ShapeEntry* entry = &FreeSlot(shapes, kShapeCacheCapacity);
    entry->hash = hash;
    if (texture) entry->rows.clear();
    else entry->rows.assign(rowScratch.begin(), rowScratch.end());
    entry->vertices.assign(shapeScratch.begin(), shapeScratch.end());
    entry->indices.assign(idx, idx + m);
    entry->texture = texture;
    entry->width = w, entry->height = h;
    return entry;
  }

  void EmitCopy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color c) {
    SDL_Texture* shown = tex;
    const SDL_Rect* part = &src;
    // Untinted, SDL blends an unscaled copy with another blitter than a scaled one, rounding
    // otherwise: only tinted or faded copies are scaled once.
    const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
    if (snapVertices && shapeCacheOn && tinted)
      if (SDL_Texture* pre = Prescaled(tex, src, dst)) shown = pre, part = nullptr;
    SDL_SetTextureColorMod(shown, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(shown, c.a);
    SDL_RenderCopyF(renderer, shown, part, &dst);
  }

  // SDL's software renderer scales a copy by nearest texel each time it is drawn. Scaled once,
  // unblended, through the same blitter (a texture of another channel order keeps SDL from its
  // plain stretcher) and then copied as it is, the pixels are the same for a copy SDL draws whole.
  SDL_Texture* Prescaled(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst) {
    const int w = int(dst.w), h = int(dst.h), x = int(dst.x), y = int(dst.y);  // as SDL truncates
    if (w <= 0 || h <= 0 || (w == src.w && h == src.h) || w * h > kLargestCachedTexture) return nullptr;
    // Cut by the screen's edge or a clip, SDL scales through a surface of its own: drawn as it is.
    if (x < 0 || y < 0 || x + w > screenW || y + h > screenH) return nullptr;
    if (SDL_RenderIsClipEnabled(renderer)) {
      SDL_Rect clip;
      SDL_RenderGetClipRect(renderer, &clip);
      if (x < clip.x || y < clip.y || x + w > clip.x + clip.w || y + h > clip.y + clip.h) return nullptr;
    }
    const int epoch = alive ? *alive : 0;
    ScaledEntry* entry = nullptr;
    for (ScaledEntry& e : scaled)
      if (e.source == tex && SameRect(e.src, src) && e.width == w && e.height == h) {
        entry = &e;
        break;
      }
    if (entry && entry->epoch != epoch) {
      SDL_DestroyTexture(entry->texture);
      entry->texture = nullptr;
    }
    if (!entry) {
      entry = &FreeSlot(scaled, kScaledCacheCapacity);
      *entry = ScaledEntry{tex, src, w, h, epoch, nullptr, 0};
    }
    if (!entry->texture && !(entry->texture = Scale(tex, src, w, h))) return nullptr;
    entry->epoch = epoch;
    entry->used = ++shapeClock;
    return entry->texture;
  }

  SDL_Texture* Scale(SDL_Texture* tex, const SDL_Rect& src, int w, int h) {
    SDL_Texture* out = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return nullptr;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &mode);
    {
      IntoClearTexture into(renderer, out);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
      const SDL_Rect whole{0, 0, w, h};
      SDL_RenderCopy(renderer, tex, &src, &whole);
      SDL_SetTextureBlendMode(tex, mode);
    }
    SDL_SetTextureBlendMode(out, mode);
    return out;
  }

  void EmitText(const TextEntry& e, const SDL_FRect& d, SDL_Color c) {
    SDL_SetTextureColorMod(e.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(e.texture, c.a);
    SDL_RenderCopyF(renderer, e.texture, nullptr, &d);
  }

  void Emit(const DrawCommand& c, const FrameRecord& rec) {
    switch (c.kind) {
      case DrawCommand::Kind::Fill: EmitFill(c.rect, c.color, c.opaque); break;
      case DrawCommand::Kind::Geometry:
        EmitGeometry(rec.vertices.data() + c.first, int(c.count), rec.indices.data() + c.firstIndex,
                     int(c.indexCount), c.opaque);
        break;
      case DrawCommand::Kind::Line:
        SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderDrawLineF(renderer, c.rect.x, c.rect.y, c.rect.w, c.rect.h);
        break;
      case DrawCommand::Kind::Copy: EmitCopy(c.texture, c.src, c.rect, c.color); break;
      case DrawCommand::Kind::Text:
        if (const TextEntry* e = FindOrRender(*c.font, std::string_view(rec.text.data() + c.first, c.count), Align(c.align));
            e && e->texture)
          EmitText(*e, c.rect, c.color);
        break;
    }
  }

  // Marks what differs between the previous frame's calls and this one's: both lists are walked
  // together, matching equal calls in order; a call with no match marks its pixels. Outside the
  // marked areas every pixel is covered by the same calls in the same order, so it is unchanged.
  void Diff() {
    const std::vector<DrawCommand>& p = previous.commands;
    const std::vector<DrawCommand>& c = current.commands;
    const SDL_Rect screen{0, 0, screenW, screenH};
    auto same = [&](std::size_t i, std::size_t j) { return SameCommand(p[i], previous, c[j], current); };
    auto whole = [&] { return dirty.size() == 1 && Inside(screen, dirty[0]); };
    constexpr std::size_t kLookAhead = 64;
    std::size_t i = 0, j = 0;
    while (i < p.size() && j < c.size() && !whole()) {
      if (same(i, j)) {
        ++i, ++j;
        continue;
      }
      bool synced = false;
      for (std::size_t k = 1; k <= kLookAhead && !synced; ++k) {
        if (j + k < c.size() && same(i, j + k)) {  // calls added
          for (std::size_t q = j; q < j + k; ++q) dirty.Add(c[q].bounds);
          j += k;
          synced = true;
        } else if (i + k < p.size() && same(i + k, j)) {  // calls gone
          for (std::size_t q = i; q < i + k; ++q) dirty.Add(p[q].bounds);
          i += k;
          synced = true;
        }
      }
      if (!synced) {
        dirty.Add(p[i++].bounds);
        dirty.Add(c[j++].bounds);
      }
    }
    for (; i < p.size(); ++i) dirty.Add(p[i].bounds);
    for (; j < c.size(); ++j) dirty.Add(c[j].bounds);
    // A call that clipping would change is redrawn whole wherever it is redrawn at all.
    for (int pass = 0;; ++pass) {
      bool grew = false;
      for (const DrawCommand& cmd : c) {
        if (!cmd.atomic) continue;
        for (std::size_t d = 0; d < dirty.size(); ++d) {
          SDL_Rect overlap;
          if (Intersect(dirty[d], cmd.bounds, overlap) && !Inside(cmd.bounds, dirty[d])) {
            dirty.Add(cmd.bounds);
            grew = true;
            break;
          }
        }
      }
      if (!grew) break;
      if (pass == 16) {
        dirty.Clear();
        dirty.Add(screen);
        break;
      }
    }
  }

  bool SameAsPrevious() const {
    if (previous.commands.size() != current.commands.size()) return false;
    for (std::size_t i = 0; i < current.commands.size(); ++i)
      if (!SameCommand(previous.commands[i], previous, current.commands[i], current)) return false;
    return true;
  }

  void Replay(const SDL_Rect& area) {
    SDL_Rect last{0, 0, -1, -1};
    for (const DrawCommand& c : current.commands) {
      SDL_Rect overlap;
      if (!Intersect(c.bounds, area, overlap)) continue;
      SDL_Rect clip = area;
      if (c.clipped && !Intersect(c.clip, area, clip)) continue;
      if (!SameRect(clip, last)) {
        SDL_RenderSetClipRect(renderer, &clip);
        last = clip;
      }
      Emit(c, current);
    }
  }

  bool StartLibraries() {
    if (!fontsUp) {
      if (TTF_Init() != 0) {
        LogSdlError("Graphics: cannot start the font library", TTF_GetError());
        return false;
      }
      fontsUp = true;
    }
    if (!imagesUp) {
      ImageUp();
      imagesUp = true;
    }
    return true;
  }

  void StopLibraries() {
    if (fontsUp) TTF_Quit();
    if (imagesUp) ImageDown();
    fontsUp = imagesUp = false;
  }

  void ClearTextCache() {
    for (TextEntry& e : lru)
      if (e.texture) SDL_DestroyTexture(e.texture);
    index.clear();
    lru.clear();
  }

  void DestroyRenderer() {
    ClearTextCache();
    for (ShapeEntry& e : shapes)
      if (e.texture) SDL_DestroyTexture(e.texture);
    shapes.clear();
    for (ScaledEntry& e : scaled)
      if (e.texture) SDL_DestroyTexture(e.texture);
    scaled.clear();
    alive.reset();
    current.Clear();
    previous.Clear();
    havePrevious = false;
    canvasStale = true;
    recording = false;
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
    window = nullptr;
    screenW = screenH = 0;
  }

  void AfterRendererCreated() {
    alive = std::make_shared<int>(0);
    lastEpoch = -1;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    snapVertices = SDL_GetRendererInfo(renderer, &info) == 0 &&
                   (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    index.reserve(kTextCacheCapacity * 2);
    UpdateScreenSize();
  }

  bool CreateOffscreen(int w, int h) {
    if (w <= 0 || h <= 0) {
      Log::Error("Graphics: offscreen size must be positive, got " + std::to_string(w) + "x" +
                 std::to_string(h));
      return false;
    }
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
      LogSdlError("Graphics: cannot create the offscreen surface", SDL_GetError());
      return false;
    }
    renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
      LogSdlError("Graphics: cannot create the software renderer", SDL_GetError());
      SDL_FreeSurface(surface);
      surface = nullptr;
      return false;
    }
    AfterRendererCreated();
    return true;
  }

  void UpdateScreenSize() {
    if (!renderer) return;
    // With a target bound SDL reports the target's size; keep the last screen size then.
    if (SDL_GetRenderTarget(renderer) != nullptr) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) == 0) {
      screenW = w;
      screenH = h;
    }
  }

  void SetColor(Color c) {
    const SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(renderer, s.r, s.g, s.b, s.a);
  }

  void AddVertex(float x, float y, SDL_Color c) {
    SDL_Vertex v;
    v.position = snapVertices ? SDL_FPoint{std::round(x), std::round(y)} : SDL_FPoint{x, y};
    v.color = c;
    v.tex_coord = SDL_FPoint{0, 0};
    vertices.push_back(v);
  }

  void FlushGeometry() {
    if (!vertices.empty()) {
      const bool opaque = std::all_of(vertices.begin(), vertices.end(), [](const SDL_Vertex& v) { return v.color.a == 255; });
      if (Recording()) {
        float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
        for (const SDL_Vertex& v : vertices) {
          x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
          y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
        }
        DrawCommand& cmd = Record(DrawCommand::Kind::Geometry, SDL_Color{});
        cmd.opaque = opaque;
        cmd.first = std::uint32_t(current.vertices.size());
        cmd.count = std::uint32_t(vertices.size());
        cmd.firstIndex = std::uint32_t(current.indices.size());
        cmd.indexCount = std::uint32_t(indices.size());
        cmd.bounds = BoundsOf(x0, y0, x1, y1, 2);
        current.vertices.insert(current.vertices.end(), vertices.begin(), vertices.end());
        current.indices.insert(current.indices.end(), indices.begin(), indices.end());
      } else {
        NoteDirectDraw();
        EmitGeometry(vertices.data(), int(vertices.size()), indices.data(), int(indices.size()), opaque);
      }
    }
    vertices.clear();
    indices.clear();
  }

  // Closes the polygon in `vertices` (vertex 0 is its centre) into a triangle fan.
  void FanIndices() {
    const int n = int(vertices.size()) - 1;
    for (int i = 1; i <= n; ++i) {
      indices.push_back(0);
      indices.push_back(i);
      indices.push_back(i == n ? 1 : i + 1);
    }
  }

  const char* CString(std::string_view s) {
    cstr.assign(s.data(), s.size());
    return cstr.c_str();
  }

  // The text as HarfBuzz must get it, with the font set up for its script and direction.
  const char* Shaped(TTF_Font* ttf, std::string_view s) {
    PrepareShaping(ttf, s, cstr, shapingScratch);
    return cstr.c_str();
  }

  // The cached white rendering of a line, made on first use.
  TextEntry* FindOrRender(const Font& font, std::string_view text, Align align) {
    const bool multiLine = text.find('\n') != std::string_view::npos;
    const int alignKey = multiLine ? int(align) : 0;
    const TextKey key{font.id_, alignKey, text};
    if (auto it = index.find(key); it != index.end()) {
      lru.splice(lru.begin(), lru, it->second);
      return &*it->second;
    }

    auto* ttf = static_cast<TTF_Font*>(font.native_);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = nullptr;
    if (multiLine) {
      TTF_SetFontWrappedAlign(ttf, align == Align::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                   : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_LEFT);
      rendered = TTF_RenderUTF8_Blended_Wrapped(ttf, Shaped(ttf, text), white, 0);  // 0: newlines only
      TTF_SetFontWrappedAlign(ttf, TTF_WRAPPED_ALIGN_LEFT);
    } else {
      rendered = TTF_RenderUTF8_Blended(ttf, Shaped(ttf, text), white);
    }

    TextEntry entry;
    entry.font = font.id_;
    entry.align = alignKey;
    entry.text.assign(text.data(), text.size());
    if (!rendered) {
      LogSdlError("Graphics: cannot render text \"" + entry.text + "\"", TTF_GetError());
    } else {
      entry.texture = SDL_CreateTextureFromSurface(renderer, rendered);
      entry.width = rendered->w;
      entry.height = rendered->h;
      SDL_FreeSurface(rendered);
      if (!entry.texture) {
        LogSdlError("Graphics: cannot upload text", SDL_GetError());
      } else {
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        ++texturesCreated;
      }
    }

    if (lru.size() >= kTextCacheCapacity) {
      TextEntry& old = lru.back();
      index.erase(TextKey{old.font, old.align, old.text});
      if (old.texture) SDL_DestroyTexture(old.texture);
      lru.pop_back();
    }
    lru.push_front(std::move(entry));
    TextEntry& stored = lru.front();
    index.emplace(TextKey{stored.font, stored.align, stored.text}, lru.begin());
    return &stored;
  }

  Texture Wrap(SDL_Texture* tex, bool target) {
    Texture t;
    t.native_ = tex;
    t.renderer_ = alive;
    t.target_ = target;
    SDL_QueryTexture(tex, nullptr, nullptr, &t.width_, &t.height_);
    return t;
  }
};

Graphics::Graphics() : impl_(std::make_unique<Impl>()) {}

Graphics::~Graphics() { Shutdown(); }

Graphics::Graphics(Graphics&&) noexcept = default;
Graphics& Graphics::operator=(Graphics&& other) noexcept {
  if (this != &other) {
    Shutdown();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

bool Graphics::InitOffscreen(int width, int height) {
  Shutdown();
  if (!impl_->StartLibraries()) return false;
  if (!impl_->CreateOffscreen(width, height)) {
    impl_->StopLibraries();
    return false;
  }
  return true;
}

bool Graphics::InitWindow(Window& window) {
  Shutdown();
  auto* win = static_cast<SDL_Window*>(window.Native());
  if (!win) {
    Log::Error("Graphics: the window is not open");
    return false;
  }
  if (!impl_->StartLibraries()) return false;
  Impl& im = *impl_;
  // No vsync: the window loop paces itself, and shows a frame only when its picture changed;
  // waiting for vsync on top of that stalled frames by two or three refreshes.
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(__IPHONEOS__)
  const bool software = false;  // a page or a phone composites through its GPU anyway
#else
  // On the desktop the picture is drawn in software into the window's own pixels, and only the
  // areas a frame changed are sent to the screen (not through a GPU texture): a few per cent of
  // a core even where OpenGL itself runs in software, and the headless runner's very pixels.
  // SDL_RENDER_DRIVER chooses another renderer.
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software = !asked || SDL_strcasecmp(asked, "software") == 0;
  if (software) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
#endif
  if (software) im.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!im.renderer) im.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!im.renderer) {
    // Not an error for the game: SDL's own log line says why the GPU path is missing.
    SDL_Log("Graphics: no accelerated renderer (%s), drawing in software", SDL_GetError());
    im.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!im.renderer) {
    LogSdlError("Graphics: cannot create a renderer for the window", SDL_GetError());
    im.StopLibraries();
    return false;
  }
  im.window = win;
  im.AfterRendererCreated();
  return true;
}

void Graphics::Shutdown() {
  if (!impl_) return;  // moved from
  impl_->DestroyRenderer();
  impl_->StopLibraries();
}

bool Graphics::Ready() const { return impl_ && impl_->renderer; }

bool Graphics::IsOffscreen() const { return impl_ && impl_->surface; }

int Graphics::Width() const {
  impl_->UpdateScreenSize();
  return impl_->screenW;
}

int Graphics::Height() const {
  impl_->UpdateScreenSize();
  return impl_->screenH;
}

void Graphics::Resize(int width, int height) {
  Impl& im = *impl_;
  if (!im.surface) {
    Log::Error("Graphics: only an offscreen output can be resized; a window sizes itself");
    return;
  }
  if (width == im.surface->w && height == im.surface->h) return;
  im.DestroyRenderer();
  im.CreateOffscreen(width, height);
}

void Graphics::Clear(Color color) {
  if (!Ready()) return;
  Impl& im = *impl_;
  if (im.Recording()) {
    // Clearing ignores the clip; replayed as an unblended fill of the area redrawn.
    DrawCommand& cmd = im.Record(DrawCommand::Kind::Fill, ToSdl(color));
    cmd.opaque = true;
    cmd.clipped = false;
    cmd.rect = SDL_FRect{0.f, 0.f, float(im.screenW), float(im.screenH)};
    cmd.bounds = SDL_Rect{0, 0, im.screenW, im.screenH};
    return;
  }
  im.NoteDirectDraw();
  im.SetColor(color);
  SDL_RenderClear(im.renderer);
}

void Graphics::FillRect(RectF rect, Color color) {
  if (!Ready() || rect.w <= 0 || rect.h <= 0) return;
  Impl& im = *impl_;
  const SDL_Color c = ToSdl(color);
  if (c.a == 0) return;  // blended, it leaves every pixel as it was
  const SDL_FRect r{rect.x, rect.y, rect.w, rect.h};
  if (im.Recording()) {
    DrawCommand& cmd = im.Record(DrawCommand::Kind::Fill, c);
    cmd.opaque = c.a == 255;
    cmd.rect = r;
    cmd.bounds = im.BoundsOf(r.x, r.y, r.x + std::max(r.w, 1.f), r.y + std::max(r.h, 1.f), 1);
    return;
  }
  im.NoteDirectDraw();
  im.EmitFill(r, c, c.a == 255);
}

void Graphics::DrawRect(RectF rect, Color color, float thickness) {
  if (!Ready() || rect.w <= 0 || rect.h <= 0 || thickness <= 0) return;
  const float t = std::min({thickness, rect.w * 0.5f, rect.h * 0.5f});
  // The sides never overlap, so four fills draw what one call of four rects draws.
  FillRect({rect.x, rect.y, rect.w, t}, color);
  FillRect({rect.x, rect.y + rect.h - t, rect.w, t}, color);
  FillRect({rect.x, rect.y + t, t, rect.h - 2 * t}, color);
  FillRect({rect.x + rect.w - t, rect.y + t, t, rect.h - 2 * t}, color);
}

void Graphics::FillVerticalGradient(RectF rect, Color top, Color bottom) {
  if (!Ready() || rect.w <= 0 || rect.h <= 0) return;
  Impl& im = *impl_;
  if (im.snapVertices) {
    // The software triangle filler is slow over a large area; one flat row per pixel row draws
    // the same gradient several times faster.
    const float y0 = std::floor(rect.y), y1 = std::ceil(rect.y + rect.h);
    for (float y = y0; y < y1; y += 1.f) {
      const float t = std::clamp((y + 0.5f - rect.y) / rect.h, 0.f, 1.f);
      const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                    top.a + (bottom.a - top.a) * t};
      FillRect({rect.x, std::max(y, rect.y), rect.w, std::min(y + 1.f, rect.y + rect.h) - std::max(y, rect.y)}, c);
    }
    return;
  }
  const SDL_Color t = ToSdl(top), b = ToSdl(bottom);
  im.AddVertex(rect.x, rect.y, t);
  im.AddVertex(rect.x + rect.w, rect.y, t);
  im.AddVertex(rect.x + rect.w, rect.y + rect.h, b);
  im.AddVertex(rect.x, rect.y + rect.h, b);
  for (int i : {0, 1, 2, 0, 2, 3}) im.indices.push_back(i);
  im.FlushGeometry();
}

void Graphics::FillRoundedRect(RectF rect, float radius, Color color) {
  if (!Ready() || rect.w <= 0 || rect.h <= 0) return;
  const float r = std::min({radius, rect.w * 0.5f, rect.h * 0.5f});
  if (r < 0.5f) {
    FillRect(rect, color);
    return;
  }
  Impl& im = *impl_;
  const SDL_Color c = ToSdl(color);
  // About one vertex per 3 px of arc keeps the edge smooth without antialiasing.
  const int steps = std::clamp(int(0.5f * kPi * r / 3.0f), 2, 45);
  const struct { float cx, cy, from; } corners[4] = {
      {rect.x + r, rect.y + r, kPi},                          // top-left
      {rect.x + rect.w - r, rect.y + r, 1.5f * kPi},          // top-right
      {rect.x + rect.w - r, rect.y + rect.h - r, 0.0f},       // bottom-right
      {rect.x + r, rect.y + rect.h - r, 0.5f * kPi},          // bottom-left
  };
  im.AddVertex(rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f, c);
  for (const auto& k : corners) {
    for (int i = 0; i <= steps; ++i) {
      const float a = k.from + 0.5f * kPi * float(i) / float(steps);
      im.AddVertex(k.cx + r * std::cos(a), k.cy + r * std::sin(a), c);
    }
  }
  im.FanIndices();
  im.FlushGeometry();
}

void Graphics::FillCircle(float cx, float cy, float radius, Color color) {
  if (!Ready() || radius <= 0) return;
  Impl& im = *impl_;
  const SDL_Color c = ToSdl(color);
  const int steps = std::clamp(int(2.0f * kPi * radius / 3.0f), 12, 180);
  im.AddVertex(cx, cy, c);
  for (int i = 0; i < steps; ++i) {
    const float a = 2.0f * kPi * float(i) / float(steps);
    im.AddVertex(cx + radius * std::cos(a), cy + radius * std::sin(a), c);
  }
  im.FanIndices();
  im.FlushGeometry();
}

void Graphics::DrawLine(float x1, float y1, float x2, float y2, Color color, float thickness) {
  if (!Ready() || thickness <= 0) return;
  Impl& im = *impl_;
  if (thickness <= 1.0f) {
    if (im.Recording()) {
      // Clipping a line moves where its steps fall: redrawn whole.
      DrawCommand& cmd = im.Record(DrawCommand::Kind::Line, ToSdl(color));
      cmd.atomic = true;
      cmd.rect = SDL_FRect{x1, y1, x2, y2};
      cmd.bounds = im.BoundsOf(x1, y1, x2, y2, 2);
      return;
    }
    im.NoteDirectDraw();
    im.SetColor(color);
    SDL_RenderDrawLineF(im.renderer, x1, y1, x2, y2);
    return;
  }
  const float dx = x2 - x1, dy = y2 - y1;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  const float nx = -dy / len * thickness * 0.5f, ny = dx / len * thickness * 0.5f;
  const SDL_Color c = ToSdl(color);
  im.AddVertex(x1 + nx, y1 + ny, c);
  im.AddVertex(x2 + nx, y2 + ny, c);
  im.AddVertex(x2 - nx, y2 - ny, c);
  im.AddVertex(x1 - nx, y1 - ny, c);
  for (int i : {0, 1, 2, 0, 2, 3}) im.indices.push_back(i);
  im.FlushGeometry();
}

void Graphics::SetClip(const RectF* rect) {
  if (!Ready()) return;
  Impl& im = *impl_;
  SDL_Rect r{};
  if (rect) {
    const int x0 = int(std::lround(rect->x)), y0 = int(std::lround(rect->y));
    const int x1 = int(std::lround(rect->x + rect->w)), y1 = int(std::lround(rect->y + rect->h));
    r = SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  if (im.Recording()) {
    im.recClipped = rect != nullptr;
    im.recClip = r;
    return;
  }
  SDL_RenderSetClipRect(im.renderer, rect ? &r : nullptr);
}

Texture Graphics::LoadTexture(const std::string& path) {
  if (!Ready()) return {};
  SDL_Texture* tex = IMG_LoadTexture(impl_->renderer, path.c_str());
  if (!tex) {
    LogSdlError("Graphics: cannot load image " + path, IMG_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  impl_->Bump();
  return impl_->Wrap(tex, false);
}

Texture Graphics::CreateTextureRGB(int width, int height) {
  if (!Ready()) return {};
  SDL_Texture* tex = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!tex) {
    LogSdlError("Graphics: cannot create a " + std::to_string(width) + "x" +
                    std::to_string(height) + " texture",
                SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);  // so a tint's alpha still fades it
  impl_->Bump();
  return impl_->Wrap(tex, false);
}

Texture Graphics::CreateRenderTarget(int width, int height) {
  if (!Ready()) return {};
  SDL_Texture* tex = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
  if (!tex) {
    LogSdlError("Graphics: cannot create a " + std::to_string(width) + "x" +
                    std::to_string(height) + " render target",
                SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  impl_->Bump();
  return impl_->Wrap(tex, true);
}

Graphics::TargetScope::TargetScope(Graphics& graphics, Texture* target) : graphics_(graphics) {
  if (!graphics.Ready()) return;
  previous_ = SDL_GetRenderTarget(graphics.impl_->renderer);
  if (target && !(target->Valid() && target->IsRenderTarget())) {
    Log::Error("Graphics: that texture cannot be drawn into");
    return;
  }
  ok_ = graphics.BindTarget(target ? target->native_ : nullptr);
}

Graphics::TargetScope::~TargetScope() {
  if (ok_) graphics_.BindTarget(previous_);
}

bool Graphics::BindTarget(void* native) {
  if (!Ready()) return false;
  Impl& im = *impl_;
  im.UpdateScreenSize();
  auto* tex = static_cast<SDL_Texture*>(native);
  if (SDL_SetRenderTarget(im.renderer, tex) != 0) {
    LogSdlError("Graphics: cannot change the render target", SDL_GetError());
    return false;
  }
  // Drawing into a texture happens at once, even inside a kept-picture frame, and may change a
  // picture that frame shows.
  if (tex) im.Bump();
  im.recordPaused = tex != nullptr;
  return true;
}

bool Graphics::DrawingToScreen() const {
  return Ready() && SDL_GetRenderTarget(impl_->renderer) == nullptr;
}

void Graphics::DrawTexture(const Texture& texture, RectF dst, Color tint) {
  DrawTexture(texture, RectF{0, 0, float(texture.Width()), float(texture.Height())}, dst, tint);
}

void Graphics::DrawTexture(const Texture& texture, RectF src, RectF dst, Color tint) {
  if (!Ready() || !texture.Valid()) return;
  Impl& im = *impl_;
  auto* tex = static_cast<SDL_Texture*>(texture.native_);
  const SDL_Color c = ToSdl(tint);
  const SDL_Rect s{int(src.x), int(src.y), int(src.w), int(src.h)};
  const SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
  if (im.Recording()) {
    DrawCommand& cmd = im.Record(DrawCommand::Kind::Copy, c);
    cmd.texture = tex;
    cmd.src = s;
    cmd.rect = d;
    // A scaled copy samples from where the clipped part starts: redrawn whole.
    cmd.atomic = !(d.w == float(s.w) && d.h == float(s.h) && d.x == std::floor(d.x) && d.y == std::floor(d.y));
    cmd.bounds = im.BoundsOf(d.x, d.y, d.x + d.w, d.y + d.h, 1);
    return;
  }
  im.NoteDirectDraw();
  im.EmitCopy(tex, s, d, c);
}

bool Graphics::UploadRGB(Texture& texture, const std::uint8_t* rgb, int width, int height) {
  if (!Ready() || !texture.Valid() || !rgb) return false;
  if (width != texture.Width() || height != texture.Height()) {
    Log::Error("Graphics: upload of " + std::to_string(width) + "x" + std::to_string(height) +
               " into a " + std::to_string(texture.Width()) + "x" +
               std::to_string(texture.Height()) + " texture");
    return false;
  }
  impl_->Bump();
  if (SDL_UpdateTexture(static_cast<SDL_Texture*>(texture.native_), nullptr, rgb, width * 3) !=
      0) {
    LogSdlError("Graphics: cannot upload pixels", SDL_GetError());
    return false;
  }
  return true;
}

bool Graphics::ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height) {
  if (!Ready()) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    LogSdlError("Graphics: cannot read the output size", SDL_GetError());
    return false;
  }
  out.resize(std::size_t(w) * std::size_t(h) * 3);
  if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGB24, out.data(), w * 3) !=
      0) {
    LogSdlError("Graphics: cannot read pixels", SDL_GetError());
    return false;
  }
  width = w;
  height = h;
  return true;
}

namespace {

// Borrows the pixels; the caller frees the surface before the vector changes.
SDL_Surface* WrapRGB(const std::uint8_t* rgb, int w, int h) {
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgb), w, h, 24, w * 3,
                                            SDL_PIXELFORMAT_RGB24);
}

}  // namespace

bool Graphics::SavePNG(const std::string& path) {
  int w = 0, h = 0;
  if (!ReadPixelsRGB(impl_->pixels, w, h)) return false;
  // Our own writer at the fastest level: SDL_image's default level spent two thirds of a
  // screenshot in deflate.
  return WritePNG(impl_->pixels.data(), w, h, path, 1);
}

bool Graphics::SaveJPG(const std::string& path, int quality) {
  int w = 0, h = 0;
  if (!ReadPixelsRGB(impl_->pixels, w, h)) return false;
  return SaveTextureJPG(impl_->pixels, w, h, path, quality);
}

bool Graphics::SaveTextureJPG(const std::vector<std::uint8_t>& rgb, int width, int height,
                              const std::string& path, int quality) {
  if (width <= 0 || height <= 0 || rgb.size() < std::size_t(width) * std::size_t(height) * 3) {
    Log::Error("Graphics: " + std::to_string(rgb.size()) + " bytes are not a " +
               std::to_string(width) + "x" + std::to_string(height) + " RGB image");
    return false;
  }
  SDL_Surface* s = WrapRGB(rgb.data(), width, height);
  if (!s) {
    LogSdlError("Graphics: cannot wrap pixels", SDL_GetError());
    return false;
  }
  const bool ok = IMG_SaveJPG(s, path.c_str(), std::clamp(quality, 1, 100)) == 0;
  if (!ok) LogSdlError("Graphics: cannot write " + path, IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

bool Graphics::FontArriving([[maybe_unused]] const std::string& path) {
#ifdef __EMSCRIPTEN__
  return web::FontArriving(path);
#else
  return false;
#endif
}

Font Graphics::LoadFont(const std::string& path, int pixelSize) {
  if (pixelSize <= 0) {
    Log::Error("Graphics: font size must be positive, got " + std::to_string(pixelSize));
    return {};
  }
  if (TTF_Init() != 0) {
    LogSdlError("Graphics: cannot start the font library", TTF_GetError());
    return {};
  }
  TTF_Font* ttf = TTF_OpenFont(path.c_str(), pixelSize);
  if (!ttf) {
    LogSdlError("Graphics: cannot load font " + path, TTF_GetError());
    TTF_Quit();
    return {};
  }
  Font f;
  f.native_ = ttf;
  f.id_ = gNextFontId.fetch_add(1);
  f.size_ = pixelSize;
  return f;
}

void Graphics::DrawText(const Font& font, std::string_view utf8, float x, float y, Color color,
                        Align align) {
  if (!Ready() || !font.Valid() || utf8.empty() || color.a <= 0) return;
  const TextEntry* e = impl_->FindOrRender(font, utf8, align);
  if (!e || !e->texture) return;
  float left = x;
  if (align == Align::Center) left -= float(e->width) * 0.5f;
  if (align == Align::Right) left -= float(e->width);
  const SDL_Color c = ToSdl(color);
  // Whole pixels keep the glyph edges as TTF rendered them.
  const SDL_FRect d{std::round(left), std::round(y), float(e->width), float(e->height)};
  Impl& im = *impl_;
  if (im.Recording()) {
    DrawCommand& cmd = im.Record(DrawCommand::Kind::Text, c);
    cmd.font = &font;
    cmd.fontId = font.id_;
    cmd.align = int(align);
    cmd.first = std::uint32_t(im.current.text.size());
    cmd.count = std::uint32_t(utf8.size());
    im.current.text.append(utf8);
    cmd.rect = d;
    cmd.bounds = im.BoundsOf(d.x, d.y, d.x + d.w, d.y + d.h, 1);
    return;
  }
  im.NoteDirectDraw();
  im.EmitText(*e, d, c);
}

Vec2 Graphics::MeasureText(const Font& font, std::string_view utf8) {
  if (!font.Valid()) return {};
  auto* ttf = static_cast<TTF_Font*>(font.native_);
  if (utf8.empty()) return {0, float(TTF_FontHeight(ttf))};
  Impl& im = *impl_;
  if (utf8.find('\n') == std::string_view::npos) {
    if (auto it = im.index.find(TextKey{font.id_, 0, utf8}); it != im.index.end())
      return {float(it->second->width), float(it->second->height)};
    int w = 0, h = 0;
    if (TTF_SizeUTF8(ttf, im.Shaped(ttf, utf8), &w, &h) != 0) {
      LogSdlError("Graphics: cannot measure text", TTF_GetError());
      return {};
    }
    return {float(w), float(h)};
  }
  // Line breaks: the wrapped renderer's own box is the only exact answer.
  if (!Ready()) return {};
  const TextEntry* e = im.FindOrRender(font, utf8, Align::Left);
  return e ? Vec2{float(e->width), float(e->height)} : Vec2{};
}

std::string Graphics::FindFont(std::string_view family) {
  namespace fs = std::filesystem;
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> found;
  std::lock_guard lock(mutex);
  if (auto it = found.find(family); it != found.end()) return it->second;

  const std::string name(family);
  std::string result;
  std::error_code ec;
  if (name.find('/') != std::string::npos && fs::is_regular_file(name, ec)) {
    result = name;
  } else {
    // Stems in order of preference; "NotoSans" is installed as NotoSans-Regular.
    const std::string stems[2] = {name, name + "-Regular"};
    std::vector<fs::path> roots;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
      roots.emplace_back(fs::path(xdg) / "fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
      roots.emplace_back(fs::path(home) / ".local/share/fonts");
      roots.emplace_back(fs::path(home) / ".fonts");
    }
    roots.emplace_back("/usr/local/share/fonts");
    roots.emplace_back("/usr/share/fonts");

    int bestRank = 2;
    for (const fs::path& root : roots) {
      if (!fs::is_directory(root, ec)) continue;
      auto it = fs::recursive_directory_iterator(
          root, fs::directory_options::skip_permission_denied, ec);
      for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string ext = p.extension().string();
        if (ext != ".ttf" && ext != ".otf" && ext != ".TTF" && ext != ".OTF") continue;
        const std::string stem = p.stem().string();
        for (int rank = 0; rank < bestRank; ++rank) {
          if (stem == stems[rank]) {
            bestRank = rank;
            result = p.string();
            break;
          }
        }
        if (bestRank == 0) break;
      }
      ec.clear();
      if (!result.empty()) break;
    }
  }
#ifdef __EMSCRIPTEN__
  // The page carries only the fonts of the first load; the others arrive when first asked for.
  if (result.empty()) result = web::FontByNeed(name);
#endif
  if (result.empty()) Log::Error("Graphics: font " + name + " is not installed");
  found.emplace(name, result);
  return result;
}

std::size_t Graphics::TextCacheSize() const { return impl_->lru.size(); }

std::size_t Graphics::TextTexturesCreated() const { return impl_->texturesCreated; }

void Graphics::BeginFrame() {
  if (!Ready()) return;
  Impl& im = *impl_;
  im.UpdateScreenSize();
  im.current.Clear();
  im.recording = true;
  im.recordPaused = false;
  im.recClipped = false;
}

bool Graphics::EndFrame() {
  if (!Ready() || !impl_->recording) return false;
  Impl& im = *impl_;
  im.recording = false;
  im.recordPaused = false;
  // With a texture left bound, the picture goes into it, whole, as drawing there always did.
  SDL_Texture* const bound = SDL_GetRenderTarget(im.renderer);
  im.UpdateScreenSize();
  // Where no picture is kept (a GPU window), each frame that changed is drawn whole; one that
  // did not is left as the window shows it.
  const bool kept = !bound && im.KeepsPicture();
#ifdef __EMSCRIPTEN__
  const bool mayStayAsShown = false;
#else
  const bool mayStayAsShown = !bound && im.window && !kept;
#endif
  if (bound) {
    int w = 0, h = 0;
    SDL_QueryTexture(bound, nullptr, nullptr, &w, &h);
    im.screenW = w, im.screenH = h;  // the bound texture's area; the screen's size comes back below
  }
  const SDL_Rect screen{0, 0, im.screenW, im.screenH};
  im.dirty.Clear();
  const bool fresh = im.canvasStale || !im.havePrevious || *im.alive != im.lastEpoch;
  if (kept && !fresh)
    im.Diff();
  else if (!(mayStayAsShown && !fresh && im.SameAsPrevious()))  // unchanged: the window shows it
    im.dirty.Add(screen);
  im.redrawnPixels = 0;
  im.shownCount = 0;
  for (std::size_t i = 0; i < im.dirty.size(); ++i) {
    SDL_Rect area;
    if (!Intersect(im.dirty[i], screen, area)) continue;
    im.Replay(area);
    im.redrawnPixels += std::int64_t(area.w) * area.h;
    im.shownAreas[std::size_t(im.shownCount++)] = area;
  }
  SDL_RenderSetClipRect(im.renderer, nullptr);
  const bool changed = im.redrawnPixels > 0;
  if (bound) {
    SDL_SetRenderTarget(im.renderer, nullptr);
    im.UpdateScreenSize();
    SDL_SetRenderTarget(im.renderer, bound);
  }
  std::swap(im.current, im.previous);
  im.commandCount = im.previous.commands.size();
  im.havePrevious = kept || mayStayAsShown;
  im.canvasStale = !im.havePrevious;
  im.lastEpoch = *im.alive;
  return changed;
}

void Graphics::RedrawAll() {
  if (impl_) impl_->canvasStale = true;
}

std::int64_t Graphics::LastRedrawnPixels() const { return impl_->redrawnPixels; }

std::size_t Graphics::LastCommandCount() const { return impl_->commandCount; }

void Graphics::UseShapeCache(bool on) { impl_->shapeCacheOn = on; }

std::string Graphics::RendererName() const {
  SDL_RendererInfo info;
  if (!Ready() || SDL_GetRendererInfo(impl_->renderer, &info) != 0 || !info.name) return {};
  return info.name;
}

bool Graphics::Present() {
  if (!Ready()) return false;
  Impl& im = *impl_;
  if (im.window && im.KeepsPicture() && im.shownCount > 0) {
    // The software window draws into its own pixels: only what the frame changed is sent.
    SDL_RenderFlush(im.renderer);
    SDL_UpdateWindowSurfaceRects(im.window, im.shownAreas.data(), im.shownCount);
    im.shownCount = 0;
  } else if (im.window) {
    SDL_RenderPresent(im.renderer);
  } else {
    SDL_RenderFlush(im.renderer);
  }
  return true;
}

}  // namespace engine
