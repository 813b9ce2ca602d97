/*
 * Switches components on and off and hands their routines to the Scheduler, with the component
 * itself as the owner by which they are later stopped.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Redraw.h"

namespace engine {

Component::~Component() { Scheduler::Get().StopAll(this); }

void Component::enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  ActivationChanges::Note();
  Redraw::Mark();
  // Outside a scene only the flag changes and no hook runs.
  if (!gameObject_ || !gameObject_->inScene() || !IsAlive()) return;
  bool on = isActiveAndEnabled();
  // The hooks follow the effective state: enabling under an inactive object runs nothing.
  // enableNotified_ is set before the hook, so a hook that switches the component again sees the
  // right state.
  if (on && !enableNotified_) {
    enableNotified_ = true;
    OnEnable();
  } else if (!on && enableNotified_) {
    enableNotified_ = false;
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && IsAlive() && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine) { return StartCoroutine(std::string_view{}, std::move(routine)); }

RoutineHandle Component::StartCoroutine(std::string_view name, Routine routine) {
  if (!IsAlive()) return {};  // a destroyed component starts nothing; the frame is freed here
  return Scheduler::Get().Start(this, name, std::move(routine));
}

void Component::StopCoroutine(std::string_view name) { Scheduler::Get().StopNamed(this, name); }
void Component::StopCoroutine(RoutineHandle handle) { Scheduler::Get().Stop(handle); }
void Component::StopAllCoroutines() { Scheduler::Get().StopAll(this); }

}  // namespace engine
