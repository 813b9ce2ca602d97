#pragma once
#include <array>
#include <vector>

#include "engine/Color.h"
#include "engine/Ref.h"

namespace engine {

class GameObject;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine };
float Evaluate(Ease ease, float t);

// Moves objects along cubic Bézier paths in their parent's space, at constant speed along the
// curve with the eased progress mapped to distance. The loop ticks it in its tween phase, on
// scaled time.
class Tweens {
 public:
  static Tweens& Get();

  // points: start, end-side control, start-side control, end.
  void MovePath(GameObject* target, const std::array<Vec3, 4>& points, float duration, Ease ease);
  void Kill(GameObject* target);
  void Clear();
  size_t Active() const;

  void Tick();

 private:
  static constexpr int kSamples = 32;
  struct PathTween {
    Ref<GameObject> target;
    Vec3 p0, p1, p2, p3;  // Bézier control points in curve order
    std::array<float, kSamples + 1> length{};  // arc length at each sample
    float duration = 0, elapsed = 0;
    Ease ease = Ease::Linear;
    bool live = false;
  };
  static Vec3 At(const PathTween& t, float u);
  std::vector<PathTween> tweens_;
};

}  // namespace engine
