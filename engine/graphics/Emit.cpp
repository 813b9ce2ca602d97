// One draw call onto the renderer, as recorded or as called outside a frame; in software through
// the shape and scaled-copy caches.
#include <SDL.h>

#include "engine/Graphics.h"
#include "engine/graphics/GraphicsImpl.h"

namespace engine {

using graphics::DrawCommand;

void Graphics::Impl::EmitFill(const SDL_FRect& r, SDL_Color c, bool opaque) {
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
  // Opaque fills need no blending: the same pixels, without SDL's per-pixel blend.
  if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(renderer, &r);
  if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void Graphics::Impl::EmitGeometry(const SDL_Vertex* v, int n, const int* idx, int m, bool opaque) {
  if (snapVertices && shapeCacheOn && shapes.Draw(renderer, v, n, idx, m)) return;
  // Opaque shapes are drawn without blending: the picture is the same, and SDL's software
  // renderer then fills the triangles in place instead of through a temporary surface the
  // size of each triangle (an allocation and a blit per triangle).
  if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_RenderGeometry(renderer, nullptr, v, n, idx, m);
  if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void Graphics::Impl::EmitCopy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color c) {
  SDL_Texture* shown = tex;
  const SDL_Rect* part = &src;
  // Untinted, SDL blends an unscaled copy with another blitter than a scaled one, rounding
  // otherwise: only tinted or faded copies are scaled once.
  const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
  if (snapVertices && shapeCacheOn && tinted)
    if (SDL_Texture* pre = scaled.Find(renderer, tex, src, dst, screenW, screenH, alive ? *alive : 0))
      shown = pre, part = nullptr;
  SDL_SetTextureColorMod(shown, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(shown, c.a);
  SDL_RenderCopyF(renderer, shown, part, &dst);
}

void Graphics::Impl::EmitText(const graphics::TextLine& e, const SDL_FRect& d, SDL_Color c) {
  SDL_SetTextureColorMod(e.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(e.texture, c.a);
  SDL_RenderCopyF(renderer, e.texture, nullptr, &d);
}

void Graphics::Impl::Emit(const DrawCommand& c, const graphics::FrameRecord& rec) {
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
      if (const graphics::TextLine* e =
              FindOrRender(*c.font, std::string_view(rec.text.data() + c.first, c.count), Align(c.align));
          e && e->texture)
        EmitText(*e, c.rect, c.color);
      break;
  }
}

void Graphics::UseShapeCache(bool on) { impl_->shapeCacheOn = on; }

}  // namespace engine
