#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Scene;

// A scene object: a name, an active flag, a place in the hierarchy, a local transform and components.
// It owns its children and its components; the scene owns the roots.
class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void name(std::string value) { name_ = std::move(value); }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool value);

  GameObject* parent() const { return parent_; }
  // Moves this object under `newParent` (nullptr: a scene root), keeping its local transform.
  void SetParent(GameObject* newParent);
  size_t childCount() const { return children_.size(); }
  GameObject* GetChild(size_t index) const { return children_[index].get(); }
  int GetSiblingIndex() const;
  GameObject* Find(std::string_view childName) const;  // direct child by name
  // Builds or takes a child; components in it wake up when this object is in the scene.
  GameObject* AddChild(std::unique_ptr<GameObject> child);
  GameObject* CreateChild(std::string childName);

  const Vec3& localPosition() const { return localPosition_; }
  void localPosition(const Vec3& value);
  const Vec3& localScale() const { return localScale_; }
  void localScale(const Vec3& value);
  // Position in the root's frame: parents' positions and scales applied.
  Vec3 position() const;
  Vec3 lossyScale() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* component = owned.get();
    Attach(std::move(owned));
    return component;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsAlive()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Scene* scene() const;
  bool inScene() const { return inScene_; }
  bool keptAcrossLoads() const { return keepAcrossLoads_; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> component);
  void DestroyTree();  // calls OnDisable/OnDestroy bottom-up, marks everything dead
  void NotifyActiveChanged();
  void EnterScene(Scene& scene);

  std::string name_;
  bool active_ = true;
  bool keepAcrossLoads_ = false;
  bool inScene_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{};
  Vec3 localScale_{1.f, 1.f, 1.f};
};

}  // namespace engine
