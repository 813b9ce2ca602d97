/*
 * Owns the object tree through its roots and drives components through their life. Adopt places an
 * object, Register wakes its components, StartPending starts those that are active, and UpdateAll
 * updates the started ones. Destruction has two stages: hooks run and references go false at once,
 * while memory waits in the graveyards until EndOfFrame. Component lists are walked by index and
 * removed components leave null slots, so hooks may create or destroy components during a walk.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Redraw.h"

namespace engine {

Scene::Scene() {
  if (active_) Log::Error("A second scene was created; the newest becomes active");
  active_ = this;
  components_.reserve(1024);
  unstarted_.reserve(256);
}

Scene::~Scene() {
  while (!roots_.empty()) DestroyImmediate(roots_.back().get());
  graveyard_.clear();
  componentGraveyard_.clear();
  // A newer scene may have taken over as the active one; its pointer is then left alone.
  if (active_ == this) active_ = nullptr;
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  return Adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> object, GameObject* parent) {
  if (!object) return nullptr;
  if (parent) return parent->AddChild(std::move(object));
  GameObject* raw = object.get();
  raw->parent_ = nullptr;
  roots_.push_back(std::move(object));
  if (!raw->inScene_) raw->EnterScene(*this);
  Redraw::Mark();
  return raw;
}

void Scene::MoveRoot(GameObject* root, size_t index) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [root](auto& r) { return r.get() == root; });
  if (it == roots_.end()) return;
  std::unique_ptr<GameObject> owned = std::move(*it);
  roots_.erase(it);
  // The index counts positions after the root has been taken out. With four roots, a request for
  // index 9 is clamped to 3, the last place.
  index = std::min(index, roots_.size());
  roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
  Redraw::Mark();
}

void Scene::Register(Component* c) {
  // Listed before Awake runs, so a component destroyed from its own Awake is found and cleared by
  // Unregister.
  components_.push_back(c);
  unstarted_.push_back(c);
  c->Awake();
  // Awake may have destroyed the component, switched it off, or already led to its OnEnable, so
  // all three are checked again here.
  if (c->IsAlive() && c->isActiveAndEnabled() && !c->enableNotified_) {
    // Set before the hook, so that a component destroyed inside OnEnable still gets its matching
    // OnDisable.
    c->enableNotified_ = true;
    c->OnEnable();
  }
}

void Scene::Unregister(Component* c) {
  for (auto& slot : components_)
    if (slot == c) {
      // The slot is nulled rather than erased, because erasing would shift later components under
      // a loop that is walking the list and make it skip one.
      slot = nullptr;
      componentsDirty_ = true;
      break;
    }
  for (auto& slot : unstarted_)
    if (slot == c) slot = nullptr;
}

// Hands ownership to the caller, or returns null when the object is in neither its parent's
// children nor the roots.
std::unique_ptr<GameObject> Scene::Detach(GameObject* object) {
  std::unique_ptr<GameObject> owned;
  if (GameObject* parent = object->parent_) {
    auto& siblings = parent->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [object](auto& c) { return c.get() == object; });
    if (it != siblings.end()) {
      owned = std::move(*it);
      siblings.erase(it);
    }
  } else {
    auto it = std::find_if(roots_.begin(), roots_.end(), [object](auto& c) { return c.get() == object; });
    if (it != roots_.end()) {
      owned = std::move(*it);
      roots_.erase(it);
    }
  }
  object->parent_ = nullptr;
  return owned;
}

void Scene::DestroyImmediate(GameObject* object) {
  if (!object || !object->IsAlive()) return;
  // Detached before DestroyTree, so the object has already left its parent or the roots while the
  // tree is torn down.
  std::unique_ptr<GameObject> owned = Detach(object);
  object->DestroyTree();
  Redraw::Mark();
  if (owned) graveyard_.push_back(std::move(owned));
}

void Scene::DestroyImmediate(Component* component) {
  if (!component || !component->IsAlive()) return;
  GameObject* owner = component->gameObject_;
  // OnDisable is sent only to a component that was told it was enabled, and the flag is cleared
  // first so it is not sent twice.
  if (component->enableNotified_) {
    component->enableNotified_ = false;
    component->OnDisable();
  }
  component->OnDestroy();
  component->StopAllCoroutines();
  Unregister(component);
  // Marked dead after the hooks, so weak references to the component still resolve while OnDisable
  // and OnDestroy run.
  component->MarkDead();
  Redraw::Mark();
  if (!owner) return;
  auto& list = owner->components_;
  auto it = std::find_if(list.begin(), list.end(), [component](auto& c) { return c.get() == component; });
  if (it != list.end()) {
    componentGraveyard_.push_back(std::move(*it));
    list.erase(it);
  }
}

void Scene::Destroy(GameObject* object) {
  // Queued as a weak reference: an object queued twice, or destroyed before the frame ends, simply
  // reads as null in EndOfFrame.
  if (object && object->IsAlive()) pendingDestroy_.emplace_back(object);
}

void Scene::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  while (object->parent_) object = object->parent_;  // only roots are kept
  object->keepAcrossLoads_ = true;
}

void Scene::Load() {
  for (size_t i = roots_.size(); i-- > 0;) {
    // Hooks run by one destruction may remove further roots, so the index is checked against the
    // current size again.
    if (i >= roots_.size()) continue;
    if (!roots_[i]->keepAcrossLoads_) DestroyImmediate(roots_[i].get());
  }
}

// For "A/B/C" the first living root named A is taken, then Find is asked for B and then C. There
// is no second try with another root of the same name; a step that finds nothing ends the search
// with null.
GameObject* Scene::FindByPath(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  GameObject* current = nullptr;
  for (const auto& r : roots_)
    if (r->IsAlive() && r->name() == head) {
      current = r.get();
      break;
    }
  while (current && slash != std::string_view::npos) {
    path = path.substr(slash + 1);
    slash = path.find('/');
    current = current->Find(path.substr(0, slash));
  }
  return current;
}

void Scene::StartPending() {
  // Nothing was shown, moved or switched on and nothing was added since the last look: every
  // component still waiting is still inactive.
  if (unstarted_.size() == waitingAfterScan_ && ActivationChanges::Count() == changesAtScan_) return;
  // Read before the pass, so a change counted while a Start runs makes the next call scan again.
  changesAtScan_ = ActivationChanges::Count();
  // Components made by a Start join the list and start in this same pass.
  size_t kept = 0;
  // Waiting components are packed to the front as the scan goes. With A inactive, B active and C
  // inactive, A stays in slot 0, B starts, C moves to slot 1, and the list is cut to two.
  for (size_t i = 0; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i];
    if (!c || !c->IsAlive()) continue;
    if (c->isActiveAndEnabled()) {
      // Set before Start runs, and the slot is cleared as well, so the component is not started a
      // second time.
      c->started_ = true;
      unstarted_[i] = nullptr;
      c->Start();
    } else {
      unstarted_[i] = nullptr;
      unstarted_[kept++] = c;  // kept ≤ i, so no slot is read twice
    }
  }
  // New components registered during the pass were appended after the old end and started above.
  unstarted_.resize(kept);
  waitingAfterScan_ = kept;
}

void Scene::UpdateAll() {
  const size_t n = components_.size();  // components made during Update wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    // The slot is read afresh at each step, since an earlier Update may have nulled it or made the
    // vector reallocate.
    Component* c = components_[i];
    if (c && c->started_ && !c->emptyUpdate_ && c->isActiveAndEnabled()) c->Update();
  }
}

// Unlike UpdateAll, this also reaches components that are inactive or not yet started; being alive
// is enough. The focus and quit phases follow the same rule.
void Scene::ApplicationPause(bool paused) {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; c && c->IsAlive()) c->OnApplicationPause(paused);
}

void Scene::ApplicationFocus(bool focused) {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; c && c->IsAlive()) c->OnApplicationFocus(focused);
}

void Scene::ApplicationQuit() {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; c && c->IsAlive()) c->OnApplicationQuit();
}

void Scene::EndOfFrame() {
  // The size is read again each round, so objects queued by hooks during this loop are destroyed
  // in the same pass.
  for (size_t i = 0; i < pendingDestroy_.size(); ++i)
    if (GameObject* o = pendingDestroy_[i].get()) DestroyImmediate(o);
  pendingDestroy_.clear();
  // Memory is released only after the whole queue is done; raw pointers to objects destroyed this
  // frame are invalid from here on.
  graveyard_.clear();
  componentGraveyard_.clear();
  if (componentsDirty_) {
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    componentsDirty_ = false;
  }
}

// Slots emptied since the last compaction are still in the list, so its size alone could be too
// high.
size_t Scene::componentCount() const {
  return static_cast<size_t>(std::count_if(components_.begin(), components_.end(), [](Component* c) { return c; }));
}

}  // namespace engine
