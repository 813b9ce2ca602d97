/*
 * Walks the object tree depth first, drawing parents before children, and wraps that walk in a
 * recorded frame whose calls are replayed only at EndFrame.
 */
#include "engine/Frame.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace engine {

namespace {
void DrawTree(const GameObject& o, const DrawContext& ctx) {
  // Returning here skips the whole subtree, so activeSelf is enough below the starting object; the
  // ancestors of a RenderTree root are not checked.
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

bool DrawFrame(Graphics& graphics, const Scene& scene, View2D& view, Color background) {
  // Comes before Fit because Width and Height keep the last known screen size while a texture is
  // bound; the destructor binds the earlier target again.
  Graphics::TargetScope screen(graphics, nullptr);
  view.Fit(graphics.Width(), graphics.Height());
  graphics.BeginFrame();
  graphics.Clear(background);
  RenderScene(scene, DrawContext{graphics, view});
  if (!graphics.EndFrame()) return false;
  graphics.Present();
  return true;
}

}  // namespace engine
