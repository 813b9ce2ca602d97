#include "screen/CameraPixelPerfect3D.h"

#include <cmath>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace {
constexpr float kDegToRad = 0.017453292f;

// Places the object at a world position, whatever its parents' transforms.
void SetWorldPosition(engine::GameObject* o, const engine::Vec3& world) {
  engine::GameObject* parent = o->parent();
  if (!parent) {
    o->localPosition(world);
    return;
  }
  const engine::Vec3 origin = parent->position();
  const engine::Vec3 scale = parent->lossyScale();
  auto local = [](float w, float p, float s) { return s != 0.f ? (w - p) / s : 0.f; };
  o->localPosition({local(world.x, origin.x, scale.x), local(world.y, origin.y, scale.y),
                    local(world.z, origin.z, scale.z)});
}
}  // namespace

void CameraPixelPerfect3D::CalculatePosition() {
  auto* camera = gameObject()->GetComponent<engine::Camera>();
  if (!camera) {
    engine::Log::Error("CameraPixelPerfect3D on \"" + gameObject()->name() + "\" has no camera beside it");
    return;
  }
  // A tangent of half the field of view measures half the view, hence 2 x 100 pixels a unit.
  if (calculatePositionByFieldOfView) {
    const float distance = designPixels / (200.f * std::tan(camera->fieldOfView * kDegToRad / 2.f));
    SetWorldPosition(gameObject(), {0.f, 0.f, planeDistance - distance});
  }
  if (calculateFieldOfViewByPosition) {
    const float z = gameObject()->position().z;
    camera->fieldOfView = -2.f * std::atan(designPixels / (z - planeDistance) / 200.f) / kDegToRad;
  }
}
