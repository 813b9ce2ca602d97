// The drawing calls of Graphics: fills, shapes, lines, the clip and texture copies. Inside a
// kept-picture frame they are recorded; outside one they draw at once.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Graphics.h"
#include "engine/graphics/GraphicsImpl.h"
#include "engine/graphics/Sdl.h"

namespace engine {

using graphics::DrawCommand;
using graphics::kPi;
using graphics::ToSdl;

void Graphics::Impl::SetColor(Color c) {
  const SDL_Color s = ToSdl(c);
  SDL_SetRenderDrawColor(renderer, s.r, s.g, s.b, s.a);
}

void Graphics::Impl::AddVertex(float x, float y, SDL_Color c) {
  SDL_Vertex v;
  v.position = snapVertices ? SDL_FPoint{std::round(x), std::round(y)} : SDL_FPoint{x, y};
  v.color = c;
  v.tex_coord = SDL_FPoint{0, 0};
  vertices.push_back(v);
}

void Graphics::Impl::FlushGeometry() {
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
void Graphics::Impl::FanIndices() {
  const int n = int(vertices.size()) - 1;
  for (int i = 1; i <= n; ++i) {
    indices.push_back(0);
    indices.push_back(i);
    indices.push_back(i == n ? 1 : i + 1);
  }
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
  // Whole pixels from rounded edges: the renderer cuts the corner and the size apart, so a side
  // ended a pixel short of its neighbour or past it, and outlines had gaps at their corners.
  const float x0 = std::round(rect.x), y0 = std::round(rect.y);
  const float x1 = std::max(x0 + 1.f, std::round(rect.x + rect.w)), y1 = std::max(y0 + 1.f, std::round(rect.y + rect.h));
  const SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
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
  // On whole pixels, so the four sides meet at every corner, closed, at any size.
  const float x0 = std::round(rect.x), y0 = std::round(rect.y);
  const float x1 = std::max(x0 + 1.f, std::round(rect.x + rect.w)), y1 = std::max(y0 + 1.f, std::round(rect.y + rect.h));
  const float t = std::max(1.f, std::min({std::round(thickness), std::floor((x1 - x0) * 0.5f), std::floor((y1 - y0) * 0.5f)}));
  // The sides never overlap, so four fills draw what one call of four rects draws.
  FillRect({x0, y0, x1 - x0, t}, color);
  FillRect({x0, y1 - t, x1 - x0, t}, color);
  if (y1 - y0 > 2 * t) {
    FillRect({x0, y0 + t, t, y1 - y0 - 2 * t}, color);
    FillRect({x1 - t, y0 + t, t, y1 - y0 - 2 * t}, color);
  }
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

}  // namespace engine
