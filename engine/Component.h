#pragma once
#include <string_view>

#include "engine/Ref.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;

// Behaviour attached to a scene object. The frame loop calls the hooks; routines started here
// belong to this component and stop with it.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  bool enabled() const { return enabled_; }
  void enabled(bool value);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

  RoutineHandle StartCoroutine(Routine routine);
  RoutineHandle StartCoroutine(std::string_view name, Routine routine);
  void StopCoroutine(std::string_view name);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool enableNotified_ = false;  // OnEnable ran and OnDisable has not
};

}  // namespace engine
