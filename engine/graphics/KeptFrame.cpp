// Kept-picture frames: between BeginFrame and EndFrame the calls aimed at the screen are
// recorded; EndFrame redraws only where they differ from the last frame's.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/Graphics.h"
#include "engine/graphics/FrameDiff.h"
#include "engine/graphics/GraphicsImpl.h"
#include "engine/graphics/Sdl.h"

namespace engine {

using graphics::DrawCommand;
using graphics::Intersect;

bool Graphics::Impl::KeepsPicture() const {
#ifdef __EMSCRIPTEN__
  // The page asks for a canvas that keeps its picture between frames (web/pre.js).
  return surface != nullptr || window != nullptr;
#else
  return surface || (window && snapVertices);
#endif
}

void Graphics::Impl::NoteDirectDraw() {
  if (KeepsPicture() && !recording && SDL_GetRenderTarget(renderer) == nullptr) canvasStale = true;
}

SDL_Rect Graphics::Impl::BoundsOf(float x0, float y0, float x1, float y1, int margin) const {
  const int l = int(std::floor(std::min(x0, x1))) - margin, t = int(std::floor(std::min(y0, y1))) - margin;
  const int r = int(std::ceil(std::max(x0, x1))) + margin, b = int(std::ceil(std::max(y0, y1))) + margin;
  SDL_Rect out{l, t, r - l, b - t};
  if (!Intersect(out, SDL_Rect{0, 0, screenW, screenH}, out)) return {};
  if (recClipped && !Intersect(out, recClip, out)) return {};
  return out;
}

DrawCommand& Graphics::Impl::Record(DrawCommand::Kind kind, SDL_Color c) {
  DrawCommand& cmd = current.commands.emplace_back();
  cmd.kind = kind;
  cmd.color = c;
  cmd.clipped = recClipped;
  cmd.clip = recClip;
  return cmd;
}

namespace {

// The pixels an opaque fill writes when replayed over `area`, as SDL's software renderer makes
// whole pixels of its rect (corner and size truncated, the size at least one); false for none.
bool FilledPixels(const DrawCommand& c, const SDL_Rect& area, SDL_Rect& out) {
  const SDL_Rect pixels{int(c.rect.x), int(c.rect.y), std::max(int(c.rect.w), 1), std::max(int(c.rect.h), 1)};
  SDL_Rect clip = area;
  if (c.clipped && !Intersect(c.clip, area, clip)) return false;
  return Intersect(pixels, clip, out);
}

// An opaque fill that the opaque fills right after it cover again, row after row, before anything
// else draws: none of its pixels would show. The console's clear under the body's gradient rows
// is a whole picture written for nothing.
bool Overdrawn(const std::vector<DrawCommand>& commands, std::size_t i, const SDL_Rect& area) {
  constexpr std::size_t kLookAhead = 64;  // fills that cover only part of its width, passed over
  SDL_Rect mine;
  if (!FilledPixels(commands[i], area, mine)) return false;
  int covered = mine.y;  // its rows above this one are filled again
  for (std::size_t j = i + 1, passed = 0; j < commands.size() && passed <= kLookAhead; ++j) {
    const DrawCommand& c = commands[j];
    if (c.kind != DrawCommand::Kind::Fill || !c.opaque) return false;
    SDL_Rect theirs;
    if (!FilledPixels(c, area, theirs)) continue;
    if (theirs.x > mine.x || theirs.x + theirs.w < mine.x + mine.w) {
      ++passed;
      continue;
    }
    if (theirs.y > covered) return false;  // a gap left, in the order they come
    covered = std::max(covered, theirs.y + theirs.h);
    if (covered >= mine.y + mine.h) return true;
  }
  return false;
}

}  // namespace

void Graphics::Impl::Replay(const SDL_Rect& area) {
  SDL_Rect last{0, 0, -1, -1};
  const std::vector<DrawCommand>& commands = current.commands;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const DrawCommand& c = commands[i];
    SDL_Rect overlap;
    if (!Intersect(c.bounds, area, overlap)) continue;
    // Where the pixels a call makes are known exactly (software), a fill drawn over at once is left out.
    if (snapVertices && shapeCacheOn && c.kind == DrawCommand::Kind::Fill && c.opaque && Overdrawn(commands, i, area))
      continue;
    SDL_Rect clip = area;
    if (c.clipped && !Intersect(c.clip, area, clip)) continue;
    if (!graphics::SameRect(clip, last)) {
      SDL_RenderSetClipRect(renderer, &clip);
      last = clip;
    }
    Emit(c, current);
  }
}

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
  // A canvas of another size holds nothing of the last frame.
  const bool resized = !bound && (im.screenW != im.keptW || im.screenH != im.keptH);
  const bool fresh = im.canvasStale || !im.havePrevious || *im.alive != im.lastEpoch || resized;
  if (kept && !fresh)
    graphics::MarkChanges(im.previous, im.current, screen, im.dirty);
  else if (!(mayStayAsShown && !fresh && graphics::SameFrames(im.previous, im.current)))  // unchanged: the window shows it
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
  if (!bound) im.keptW = im.screenW, im.keptH = im.screenH;
  return changed;
}

void Graphics::RedrawAll() {
  if (impl_) impl_->canvasStale = true;
}

std::int64_t Graphics::LastRedrawnPixels() const { return impl_->redrawnPixels; }

std::size_t Graphics::LastCommandCount() const { return impl_->commandCount; }

}  // namespace engine
