#pragma once
#include <memory>

namespace engine {

// Shared between an object and the weak references to it; cleared when the object is destroyed.
struct Life {
  bool alive = true;
};

// Base of everything that lives in the scene and can be destroyed while others still point at it.
class Object {
 public:
  Object() : life_(std::make_shared<Life>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->alive = false; }

  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<Life>& LifeToken() const { return life_; }

 private:
  friend class GameObject;
  friend class Scene;
  void MarkDead() { life_->alive = false; }

  std::shared_ptr<Life> life_;
};

// A weak reference to a scene object or component: tests false once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like assigning a pointer
    if (target) {
      life_ = target->LifeToken();
      ptr_ = target;
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  explicit operator bool() const { return life_ && life_->alive; }
  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() {
    life_.reset();
    ptr_ = nullptr;
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  std::shared_ptr<Life> life_;
  T* ptr_ = nullptr;
};

}  // namespace engine
