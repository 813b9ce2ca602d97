#pragma once
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Ref.h"

// Fits an orthographic camera to a design size in pixels (100 pixels to a world unit): the
// visible width (or height) becomes designPixels / 100 units.
class CameraPixelPerfect2D : public engine::Component {
 public:
  bool fitWidth = true;
  bool fitHeight = false;
  float designPixels = 640.f;

  // Once, after creation, before the first frame.
  void Start() override;

  float LastScale() const { return scale; }

 private:
  void Scale();
  engine::Ref<engine::Camera> mainCamera;
  float scale = 0.f;
};
