#include "engine/Drawable.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Redraw.h"
#include "engine/Scene.h"

namespace engine {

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
  float k = ctx.view.scale * gameObject()->lossyScale().x;
  switch (kind) {
    case Kind::Rect: ctx.graphics.FillRect(r, color_); break;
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
}  // namespace

const Font* FontLibrary::Get(Graphics& graphics, const std::string& path, int pixelSize) {
  auto& fonts = Fonts();
  // Probe without building a key string: paths are few, sizes fewer.
  for (auto& [key, font] : fonts)
    if (key.second == pixelSize && key.first == path) return font.Valid() ? &font : nullptr;
  // A font still arriving is asked for again once it is there, not remembered as missing.
  if (Graphics::FontArriving(path)) return nullptr;
  Font font = graphics.LoadFont(path, pixelSize);
  auto [it, _] = fonts.emplace(std::make_pair(path, pixelSize), std::move(font));
  return it->second.Valid() ? &it->second : nullptr;
}

void FontLibrary::Clear() { Fonts().clear(); }

void Text::text(std::string_view value) {
  if (text_ == value) return;
  text_.assign(value);
  Redraw::Mark();
}

void Text::Draw(const DrawContext& ctx) {
  if (text_.empty() || color_.a <= 0.f || fontPath.empty()) return;
  float px = fontSize * ctx.view.scale * gameObject()->lossyScale().y;
  const Font* font = FontLibrary::Get(ctx.graphics, fontPath, std::max(4, static_cast<int>(std::lround(px))));
  if (!font) return;
  Vec2 c = ctx.view.ToScreen(gameObject()->position());
  float x = c.x;
  float halfWidth = size.x * gameObject()->lossyScale().x * ctx.view.scale * 0.5f;
  if (align == Align::Left) x -= halfWidth;
  if (align == Align::Right) x += halfWidth;
  ctx.graphics.DrawText(*font, text_, x, c.y - font->LineHeight() * 0.5f, color_, align);
}

namespace {
void DrawTree(const GameObject& o, const DrawContext& ctx) {
  if (!o.activeSelf() || !o.IsAlive()) return;
  for (const auto& c : o.components())
    if (c->enabled() && c->IsAlive())
      if (auto* d = dynamic_cast<Drawable*>(c.get())) d->Draw(ctx);
  for (size_t i = 0; i < o.childCount(); ++i) DrawTree(*o.GetChild(i), ctx);
}
}  // namespace

void RenderTree(const GameObject& root, const DrawContext& ctx) { DrawTree(root, ctx); }

void RenderScene(const Scene& scene, const DrawContext& ctx) {
  for (size_t i = 0; i < scene.rootCount(); ++i) DrawTree(*scene.GetRoot(i), ctx);
}

void DrawFrame(Graphics& graphics, const Scene& scene, View2D& view, Color background) {
  Graphics::TargetScope screen(graphics, nullptr);
  view.Fit(graphics.Width(), graphics.Height());
  graphics.Clear(background);
  RenderScene(scene, DrawContext{graphics, view});
  graphics.Present();
}

}  // namespace engine
