/*
 * Moves objects along cubic curves by distance rather than by curve parameter. MovePath stores a
 * curve and measures it into a table of running lengths; Tick eases the elapsed share, turns it
 * into a length and looks up the parameter that reaches it. Finished or killed tweens are only
 * marked as not live, and MovePath takes their slots again.
 */
#include "engine/Tween.h"

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {

float Evaluate(Ease ease, float t) {
  constexpr float pi = std::numbers::pi_v<float>;
  t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.f - t);
    // The halves meet at t = 0.5: 2 * 0.25 and -1 + 3 * 0.5 both give 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : -1.f + (4.f - 2.f * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      float u = t - 1.f;
      return u * u * u + 1.f;
    }
    case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : (t - 1.f) * (2.f * t - 2.f) * (2.f * t - 2.f) + 1.f;
    case Ease::InSine: return 1.f - std::cos(t * pi / 2.f);
    case Ease::OutSine: return std::sin(t * pi / 2.f);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1.f) / 2.f;
  }
  return t;
}

Tweens& Tweens::Get() {
  static Tweens tweens;
  return tweens;
}

Vec3 Tweens::At(const PathTween& t, float u) {
  float v = 1.f - u;
  float a = v * v * v, b = 3.f * v * v * u, c = 3.f * v * u * u, d = u * u * u;
  return t.p0 * a + t.p1 * b + t.p2 * c + t.p3 * d;
}

void Tweens::MovePath(GameObject* target, const std::array<Vec3, 4>& points, float duration, Ease ease) {
  if (!target) return;
  // An object follows one path at a time, so two tweens never fight over its position.
  Kill(target);
  PathTween* slot = nullptr;
  for (auto& t : tweens_)
    if (!t.live) slot = &t;
  if (!slot) slot = &tweens_.emplace_back();
  slot->target = target;
  slot->p0 = points[0];
  slot->p1 = points[2];  // the start-side control is given third
  slot->p2 = points[1];
  slot->p3 = points[3];
  // Zero makes the next Tick put the target at the end point.
  slot->duration = duration > 0.f ? duration : 0.f;
  slot->elapsed = 0.f;
  slot->ease = ease;
  slot->live = true;
  slot->length[0] = 0.f;
  Vec3 prev = At(*slot, 0.f);
  for (int i = 1; i <= kSamples; ++i) {
    Vec3 p = At(*slot, static_cast<float>(i) / kSamples);
    Vec3 d = p - prev;
    slot->length[i] = slot->length[i - 1] + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    prev = p;
  }
}

void Tweens::Kill(GameObject* target) {
  for (auto& t : tweens_)
    if (t.live && t.target.get() == target) t.live = false;
}

void Tweens::Clear() { tweens_.clear(); }

size_t Tweens::Active() const {
  size_t n = 0;
  for (const auto& t : tweens_) n += t.live ? 1 : 0;
  return n;
}

void Tweens::Tick() {
  for (auto& t : tweens_) {
    if (!t.live) continue;
    GameObject* o = t.target.get();
    if (!o) {
      t.live = false;
      continue;
    }
    t.elapsed += Time::deltaTime();
    float progress = t.duration > 0.f ? t.elapsed / t.duration : 1.f;
    if (progress >= 1.f) {
      o->localPosition(t.p3);
      t.live = false;
      continue;
    }
    // Eased progress is a share of the curve's length, not of its parameter.
    float want = Evaluate(t.ease, progress) * t.length[kSamples];
    int i = 1;
    while (i < kSamples && t.length[i] < want) ++i;
    float span = t.length[i] - t.length[i - 1];
    // If want is 5, length[8] is 4 and length[9] is 6, then i is 9, f is 0.5 and the parameter is
    // 8.5 / 32. A stretch of no length gives 0 instead of a division by zero.
    float f = span > 0.f ? (want - t.length[i - 1]) / span : 0.f;
    o->localPosition(At(t, (static_cast<float>(i - 1) + f) / kSamples));
  }
}

}  // namespace engine
