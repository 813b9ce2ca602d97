/*
 * Keeps the object tree: activation, parenting, transforms composed up the parent chain, and
 * teardown. Ownership moves through unique_ptr, from a parent's child list or the scene's roots
 * into the new place, while parent_ is a plain back pointer. Changes to the active flag or to
 * ancestry end in NotifyActiveChanged, which compares each component's effective state with
 * enableNotified_ so that OnEnable and OnDisable alternate. Hooks and registration need the object
 * to be in a scene.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Redraw.h"
#include "engine/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  ActivationChanges::Note();
  Redraw::Mark();
  if (inScene_) NotifyActiveChanged();
}

// Runs OnEnable / OnDisable for every component below whose effective state changed.
void GameObject::NotifyActiveChanged() {
  // Indexed loops read the size again on each pass, so a hook that adds a component or child does
  // not invalidate them.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->IsAlive()) continue;
    bool on = c->isActiveAndEnabled();
    if (on && !c->enableNotified_) {
      // Set before the hook, so a nested notification from inside OnEnable does not call it again.
      c->enableNotified_ = true;
      c->OnEnable();
    } else if (!on && c->enableNotified_) {
      c->enableNotified_ = false;
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->NotifyActiveChanged();
}

void GameObject::SetParent(GameObject* newParent) {
  if (newParent == parent_) return;
  ActivationChanges::Note();
  // With A above B, A.SetParent(B) climbs from B to A and is refused; such a cycle would make the
  // parent walks endless.
  for (const GameObject* p = newParent; p; p = p->parent_)
    if (p == this) {
      Log::Error("SetParent: an object cannot become its own descendant: " + name_);
      return;
    }
  std::unique_ptr<GameObject> owned;
  if (parent_) {
    auto& siblings = parent_->children_;
    // The result is used unchecked: parent_ must name the object whose children_ holds this one.
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    // Ownership leaves the slot before the erase, which would otherwise delete this object during
    // its own call.
    owned = std::move(*it);
    siblings.erase(it);
  } else if (inScene_ && Scene::Active()) {
    owned = Scene::Active()->Detach(this);
  }
  if (!owned) {
    Log::Error("SetParent: object has no owner to move from: " + name_);
    return;
  }
  parent_ = nullptr;
  if (newParent) {
    newParent->AddChild(std::move(owned));
  } else if (Scene::Active()) {
    Scene::Active()->Adopt(std::move(owned), nullptr);
  }
  Redraw::Mark();
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  GameObject* raw = child.get();
  raw->parent_ = this;
  children_.push_back(std::move(child));
  // A subtree new to the scene is registered; one already there only has its active state compared
  // again, since its ancestors changed.
  if (inScene_ && !raw->inScene_ && Scene::Active()) raw->EnterScene(*Scene::Active());
  else if (inScene_) raw->NotifyActiveChanged();
  Redraw::Mark();
  return raw;
}

GameObject* GameObject::CreateChild(std::string childName) {
  return AddChild(std::make_unique<GameObject>(std::move(childName)));
}

void GameObject::EnterScene(Scene& scene) {
  inScene_ = true;
  for (size_t i = 0; i < components_.size(); ++i) scene.Register(components_[i].get());
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->EnterScene(scene);
}

int GameObject::GetSiblingIndex() const {
  // A root gives 0, the same as a first child.
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return 0;
}

GameObject* GameObject::Find(std::string_view childName) const {
  for (const auto& c : children_)
    if (c->name_ == childName) return c.get();
  return nullptr;
}

void GameObject::localPosition(const Vec3& value) {
  localPosition_ = value;
  Redraw::Mark();
}

void GameObject::localScale(const Vec3& value) {
  localScale_ = value;
  Redraw::Mark();
}

Vec3 GameObject::position() const {
  Vec3 p = localPosition_;
  for (const GameObject* o = parent_; o; o = o->parent_) {
    // Scale comes before offset at each level: local x 1 under a parent with scale 2 and x 10
    // gives 1 * 2 + 10 = 12.
    p = Vec3{p.x * o->localScale_.x, p.y * o->localScale_.y, p.z * o->localScale_.z};
    p = Vec3{p.x + o->localPosition_.x, p.y + o->localPosition_.y, p.z + o->localPosition_.z};
  }
  return p;
}

Vec3 GameObject::lossyScale() const {
  Vec3 s = localScale_;
  for (const GameObject* o = parent_; o; o = o->parent_)
    s = Vec3{s.x * o->localScale_.x, s.y * o->localScale_.y, s.z * o->localScale_.z};
  return s;
}

Scene* GameObject::scene() const { return inScene_ ? Scene::Active() : nullptr; }

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Set before registration, so the scene receives a component that already knows its object.
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  if (inScene_ && Scene::Active()) Scene::Active()->Register(raw);
}

void GameObject::DestroyTree() {
  if (!IsAlive()) return;
  Scene* scene = inScene_ ? Scene::Active() : nullptr;
  // Hooks may destroy other objects, even our children: walk snapshots.
  std::vector<Component*> comps;
  comps.reserve(components_.size());
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps) {
    // An earlier component's hook may have destroyed this one already.
    if (!c->IsAlive()) continue;
    if (c->enableNotified_) {
      c->enableNotified_ = false;
      c->OnDisable();
    }
    c->OnDestroy();
    c->StopAllCoroutines();
    if (scene) scene->Unregister(c);
    c->MarkDead();
  }
  std::vector<GameObject*> kids;
  kids.reserve(children_.size());
  for (auto& k : children_) kids.push_back(k.get());
  // Children go after this object's own components, and this object is marked dead last.
  for (GameObject* k : kids) k->DestroyTree();
  MarkDead();
}

}  // namespace engine
