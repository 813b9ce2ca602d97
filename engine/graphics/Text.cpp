// Text: fonts, lines drawn from the text cache, and their measures.
#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Utf8.h"
#include "engine/graphics/GraphicsImpl.h"
#include "engine/graphics/Sdl.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

using graphics::DrawCommand;
using graphics::LogSdlError;
using graphics::ToSdl;

namespace {
std::atomic<std::uint64_t> gNextFontId{1};

#ifdef __EMSCRIPTEN__
// The page's label faces are cut to the game's own texts; a text with a letter the cut lacks
// (a player's name) asks for the whole face once, and is drawn again when it arrives. The files
// the open fonts came from, and those whose whole face was asked for.
struct FontFiles {
  std::map<const TTF_Font*, std::string> opened;
  std::set<std::string, std::less<>> asked;
};

FontFiles& Files() {
  static FontFiles files;
  return files;
}

void AskForWholeFaceIfLacking(TTF_Font* ttf, std::string_view text) {
  FontFiles& files = Files();
  auto it = files.opened.find(ttf);
  if (it == files.opened.end() || files.asked.count(it->second)) return;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextCodepoint(text, i);
    if (c == '\n' || TTF_GlyphIsProvided32(ttf, Uint32(c))) continue;
    files.asked.insert(it->second);
    web::AskForWholeFace(it->second);
    return;
  }
}
#endif
}  // namespace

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
#ifdef __EMSCRIPTEN__
    Files().opened.erase(static_cast<const TTF_Font*>(native_));
#endif
    TTF_CloseFont(static_cast<TTF_Font*>(native_));
    TTF_Quit();  // balances the TTF_Init taken in LoadFont
  }
  native_ = nullptr;
  id_ = 0;
  size_ = 0;
}

const graphics::TextLine* Graphics::Impl::FindOrRender(const Font& font, std::string_view text, Align align) {
#ifdef __EMSCRIPTEN__
  if (!this->text.Find(font.id_, text)) AskForWholeFaceIfLacking(static_cast<TTF_Font*>(font.native_), text);
#endif
  return this->text.FindOrRender(renderer, static_cast<TTF_Font*>(font.native_), font.id_, text, align);
}

bool Graphics::FontArriving([[maybe_unused]] const std::string& path) {
#ifdef __EMSCRIPTEN__
  return web::FontArriving(path);
#else
  return false;
#endif
}

std::string Graphics::FontFile(const std::string& path) {
#ifdef __EMSCRIPTEN__
  std::string whole = web::WholeFace(path);
  if (!whole.empty()) return whole;
#endif
  return path;
}

int Graphics::FontFilesChanged() {
#ifdef __EMSCRIPTEN__
  return web::FontFilesChanged();
#else
  return 0;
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
#ifdef __EMSCRIPTEN__
  Files().opened[ttf] = path;
  // The page's faces come without hinting programs (web/pack-fonts.py): at a phone's pixel
  // density they change nothing one sees, and the auto-hinter would only stand in for them.
  TTF_SetFontHinting(ttf, TTF_HINTING_NONE);
#endif
  Font f;
  f.native_ = ttf;
  f.id_ = gNextFontId.fetch_add(1);
  f.size_ = pixelSize;
  return f;
}

void Graphics::DrawText(const Font& font, std::string_view utf8, float x, float y, Color color,
                        Align align) {
  if (!Ready() || !font.Valid() || utf8.empty() || color.a <= 0) return;
  const graphics::TextLine* e = impl_->FindOrRender(font, utf8, align);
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
    if (const graphics::TextLine* e = im.text.Find(font.id_, utf8)) return {float(e->width), float(e->height)};
#ifdef __EMSCRIPTEN__
    AskForWholeFaceIfLacking(ttf, utf8);
#endif
    int w = 0, h = 0;
    if (TTF_SizeUTF8(ttf, im.text.Shaped(ttf, utf8), &w, &h) != 0) {
      LogSdlError("Graphics: cannot measure text", TTF_GetError());
      return {};
    }
    return {float(w), float(h)};
  }
  // Line breaks: the wrapped renderer's own box is the only exact answer.
  if (!Ready()) return {};
  const graphics::TextLine* e = im.FindOrRender(font, utf8, Align::Left);
  return e ? Vec2{float(e->width), float(e->height)} : Vec2{};
}

std::size_t Graphics::TextCacheSize() const { return impl_->text.size(); }

std::size_t Graphics::TextTexturesCreated() const { return impl_->text.TexturesCreated(); }

}  // namespace engine
