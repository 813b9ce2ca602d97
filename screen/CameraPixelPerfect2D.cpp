#include "screen/CameraPixelPerfect2D.h"

#include "engine/GameObject.h"
#include "engine/Log.h"

void CameraPixelPerfect2D::Start() {
  mainCamera = gameObject()->GetComponent<engine::Camera>();
  if (!mainCamera) {
    engine::Log::Error("CameraPixelPerfect2D on \"" + gameObject()->name() + "\" has no camera beside it");
    return;
  }
  Scale();
}

void CameraPixelPerfect2D::Scale() {
  // An orthographic size measures half the view, hence 2 x 100 pixels a unit.
  if (fitWidth) scale = designPixels / (mainCamera->aspect() * 200.f);
  if (fitHeight) scale = designPixels / 200.f;
  mainCamera->orthographicSize = scale;
}
