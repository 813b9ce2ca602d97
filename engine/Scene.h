#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

// The one scene: owns the root objects, knows every live component in creation order, and runs
// the per-component phases of the frame loop.
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene the game runs in; set while a Scene object exists.
  static Scene* Active() { return active_; }

  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Takes ownership of an object built elsewhere (templates) and places it.
  GameObject* Adopt(std::unique_ptr<GameObject> object, GameObject* parent);

  // Roots draw in order; content adopts them in wake-up order and then arranges them.
  void MoveRoot(GameObject* root, size_t index);
  size_t rootCount() const { return roots_.size(); }
  GameObject* GetRoot(size_t i) const { return roots_[i].get(); }

  // Destroys now: hooks run, references go false, the object leaves the hierarchy.
  // Its memory lives until the end of the frame so a step that destroyed its own object can finish.
  void DestroyImmediate(GameObject* object);
  void DestroyImmediate(Component* component);
  // Destroys at the end of the current frame.
  void Destroy(GameObject* object);
  void DontDestroyOnLoad(GameObject* object);
  // Destroys every root not kept across loads (a new scene starts).
  void Load();

  template <class T>
  T* FindFirstObjectOfType() const {
    for (Component* c : components_)
      if (c && c->isActiveAndEnabled())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  GameObject* FindByPath(std::string_view path) const;  // "root/child/child"

  // Frame phases.
  void StartPending();
  void UpdateAll();
  void EndOfFrame();
  void ApplicationPause(bool paused);
  void ApplicationQuit();
  void ApplicationFocus(bool focused);

  size_t componentCount() const;

 private:
  friend class GameObject;
  friend class Component;
  void Register(Component* c);
  void Unregister(Component* c);
  void Bury(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> Detach(GameObject* object);

  static inline Scene* active_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> components_;   // creation order; null slots compacted at frame end
  std::vector<Component*> unstarted_;
  std::size_t waitingAfterScan_ = static_cast<std::size_t>(-1);  // components left waiting by the last look
  uint64_t changesAtScan_ = 0;
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  bool componentsDirty_ = false;
};

// The engine's usual free functions.
inline void Destroy(GameObject* object) {
  if (object && Scene::Active()) Scene::Active()->Destroy(object);
}
inline void DestroyImmediate(GameObject* object) {
  if (object && Scene::Active()) Scene::Active()->DestroyImmediate(object);
}

}  // namespace engine
