#pragma once
#include "engine/Component.h"

// Fits a perspective camera so that the plane at z = planeDistance fills the view's height with
// designPixels / 100 units: either the camera's distance from the field of view, or the field
// of view from the camera's distance, or both (the second then leaves the first unchanged).
class CameraPixelPerfect3D : public engine::Component {
 public:
  float designPixels = 1280.f;
  bool calculateFieldOfViewByPosition = true;
  bool calculatePositionByFieldOfView = false;
  float planeDistance = 10.f;

  // Once, after creation, before the first frame.
  void Start() override { CalculatePosition(); }

 private:
  void CalculatePosition();
};
