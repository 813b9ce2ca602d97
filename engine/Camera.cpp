/*
 * Renders the active scene or one subtree into a texture or the screen, and reads pixels back from
 * a target. Everything goes through the one renderer held in the render context. The texture made
 * active here matters only to pixel reading; a camera draws into its own target.
 */
#include "engine/Camera.h"

#include "engine/Frame.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Screen.h"

namespace engine {

View2D RenderContext::view() {
  // Fits a copy: the stored design view stays as set, and each call follows the output size of
  // that moment.
  View2D v = view_;
  if (graphics_) v.Fit(graphics_->Width(), graphics_->Height());
  return v;
}

std::shared_ptr<Texture> RenderTexture::Create(int width, int height) {
  Graphics* g = RenderContext::graphics();
  if (!g || width <= 0 || height <= 0) return nullptr;
  auto texture = std::make_shared<Texture>(g->CreateRenderTarget(width, height));
  if (!texture->Valid()) {
    Log::Error("Render texture could not be made");
    return nullptr;
  }
  return texture;
}

void RenderTexture::active(std::shared_ptr<Texture> target) { active_ = std::move(target); }

bool Texture2D::ReadPixels() {
  Graphics* g = RenderContext::graphics();
  if (!g) return false;
  Graphics::TargetScope source(*g, RenderTexture::active().get());
  return source.ok() && g->ReadPixelsRGB(rgb, width, height);
}

bool Camera::Render() {
  Graphics* g = RenderContext::graphics();
  Scene* scene = Scene::Active();
  if (!g || !scene) return false;
  Graphics::TargetScope into(*g, targetTexture.get());
  if (!into.ok()) return false;
  if (clear) g->Clear(background);
  View2D view = RenderContext::view();
  // The view came fitted to the output; a texture of another shape needs its own fit.
  if (targetTexture) view.Fit(targetTexture->Width(), targetTexture->Height());
  DrawContext ctx{*g, view};
  if (subject) RenderTree(*subject, ctx);
  else RenderScene(*scene, ctx);
  return true;
}

float Camera::aspect() const {
  // The height test keeps an empty target from dividing by zero.
  if (targetTexture && targetTexture->Height() > 0)
    return float(targetTexture->Width()) / float(targetTexture->Height());
  return float(Screen::width()) / float(Screen::height());
}

}  // namespace engine
