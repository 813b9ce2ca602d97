#pragma once
#include <cstdint>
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
  // The loop stops calling a component whose Update is this empty one.
  virtual void Update() { emptyUpdate_ = true; }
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
  bool emptyUpdate_ = false;
};

// Counts the changes that can make a component active or inactive (an object shown, hidden or
// moved, a component switched): the loop looks for components to start only after one.
struct ActivationChanges {
  static uint64_t Count() { return count_; }
  static void Note() { ++count_; }

 private:
  static inline uint64_t count_ = 0;
};

}  // namespace engine
