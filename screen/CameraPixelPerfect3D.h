#pragma once
#include "engine/Component.h"

// Fits a perspective camera so that the plane at z = planeDistanse fills the view's height with
// desiredPhotoshop / 100 units: either the camera's distance from the field of view, or the field
// of view from the camera's distance, or both (the second then leaves the first unchanged).
class CameraPixelPerfect3D : public engine::Component {
 public:
  float desiredPhotoshop = 1280.f;
  bool calculatateFieldOfViewByPosition = true;
  bool calculatatePositionByFieldOfView = false;
  float planeDistanse = 10.f;

  // Once, after creation, before the first frame.
  void Start() override { CalculatePosition(); }

 private:
  void CalculatePosition();
};
