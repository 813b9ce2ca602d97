/*
 * Turns the primary pointer's input events into handler calls on scene objects. Each event refits
 * the view, then a hit test walks the active scene's tree for raycast targets and climbs from the
 * topmost hit to the nearest object with an enabled handler. A press stores that object, and later
 * moves, drags and the release go to it wherever the pointer is, while hover follows the object
 * underneath. Key queries are forwarded to the active engine and answer false when there is none.
 */
#include "engine/EventSystem.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"

namespace engine {

EventSystem::EventSystem(Engine& engine, View2D view) : engine_(engine), view_(view) {
  current_ = this;
  hits_.reserve(32);
  engine_.AddListener(this);
}

EventSystem::~EventSystem() {
  // The engine only nulls the listener's slot here and erases it at the end of a frame, so removal
  // during delivery doesn't shift the list being walked.
  engine_.RemoveListener(this);
  if (current_ == this) current_ = nullptr;
}

void SendPointer(GameObject* target, void (PointerHandler::*method)(const PointerEvent&), const PointerEvent& e) {
  if (!target) return;
  // A handler may destroy the object; the reference is tested before each component so the loop
  // stops then. Indexing also tolerates handlers adding components.
  Ref<GameObject> alive(target);
  const auto& comps = target->components();
  for (size_t i = 0; i < comps.size() && alive; ++i) {
    Component* c = comps[i].get();
    if (!c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<PointerHandler*>(c)) (h->*method)(e);
  }
}

namespace {
// Disabled handlers don't count, matching the filter in SendPointer, so the search goes on to the
// parent.
bool HasHandler(const GameObject* o) {
  for (const auto& c : o->components())
    if (c->isActiveAndEnabled() && dynamic_cast<PointerHandler*>(c.get())) return true;
  return false;
}

void Collect(GameObject* o, const Vec2& world, std::vector<GameObject*>& out) {
  // An inactive object hides its whole subtree from the pointer.
  if (!o->activeSelf()) return;
  for (const auto& c : o->components())
    if (auto* d = dynamic_cast<Drawable*>(c.get()); d && d->raycastTarget && d->isActiveAndEnabled()) {
      RectF r = d->WorldRect();
      // The right and top edges are excluded, so a point on the border of two adjoining rects hits
      // just one of them.
      if (world.x >= r.x && world.x < r.x + r.w && world.y >= r.y && world.y < r.y + r.h) {
        out.push_back(o);
        // One matching drawable is enough; an object is listed once.
        break;
      }
    }
  for (size_t i = 0; i < o->childCount(); ++i) Collect(o->GetChild(i), world, out);
}
}  // namespace

void EventSystem::Raycast(float sx, float sy, std::vector<GameObject*>& results) const {
  results.clear();
  Scene* scene = Scene::Active();
  if (!scene) return;
  Vec2 world = view_.ToWorld(sx, sy);
  for (size_t i = 0; i < scene->rootCount(); ++i) Collect(scene->GetRoot(i), world, results);
  // Drawn last is on top.
  for (size_t i = 0, j = results.size(); i < j / 2; ++i) std::swap(results[i], results[j - 1 - i]);
}

GameObject* EventSystem::HandlerObjectAt(float sx, float sy) const {
  Raycast(sx, sy, hits_);
  if (hits_.empty()) return nullptr;
  // Only the topmost hit is tried: if neither it nor an ancestor has a handler, it blocks whatever
  // lies below.
  for (GameObject* o = hits_.front(); o; o = o->parent())
    if (HasHandler(o)) return o;
  return nullptr;
}

PointerEvent EventSystem::Event(float sx, float sy) const {
  // The delta is taken against pointer_, so callers build the event before storing the new
  // position: from (100, 200) to (104, 197) gives (4, -3).
  return PointerEvent{{sx, sy}, view_.ToWorld(sx, sy), {sx - pointer_.x, sy - pointer_.y}};
}

void EventSystem::OnInput(const InputEvent& event) {
  using T = InputEvent::Type;
  if (event.pointerId != 0) return;  // the primary pointer only
  view_.Fit(Screen::width(), Screen::height());
  switch (event.type) {
    case T::PointerDown: Down(event.x, event.y); break;
    case T::PointerMove: Move(event.x, event.y); break;
    case T::PointerUp: Up(event.x, event.y); break;
    default: break;
  }
}

void EventSystem::Down(float sx, float sy) {
  PointerEvent e = Event(sx, sy);
  pointer_ = {sx, sy};
  pressAt_ = pointer_;
  held_ = true;
  dragging_ = false;
  GameObject* target = HandlerObjectAt(sx, sy);
  for (GameObject* o = target; o; o = o->parent()) {
    // A guard on the target or any ancestor swallows the press; with pressed_ null, later moves
    // start no drag and the release sends no click.
    if (const PressGuard* guard = o->GetComponent<PressGuard>(); guard && guard->Guarding()) {
      target = nullptr;
      break;
    }
  }
  pressed_ = target;
  hovered_ = target;
  SendPointer(target, &PointerHandler::OnPointerEnter, e);
  SendPointer(target, &PointerHandler::OnPointerDown, e);
  SendPointer(target, &PointerHandler::OnInitializePotentialDrag, e);
}

void EventSystem::Move(float sx, float sy) {
  PointerEvent e = Event(sx, sy);
  pointer_ = {sx, sy};
  GameObject* over = HandlerObjectAt(sx, sy);
  if (over != hovered_.get()) {
    SendPointer(hovered_.get(), &PointerHandler::OnPointerExit, e);
    hovered_ = over;
    SendPointer(over, &PointerHandler::OnPointerEnter, e);
  }
  if (!held_ || !pressed_) return;
  // Distance is measured from the press point, not the last move: pressed at (100, 100), a move to
  // (106, 108) is 10 pixels and starts a drag at the default threshold.
  if (!dragging_ && std::hypot(sx - pressAt_.x, sy - pressAt_.y) >= dragThreshold) {
    dragging_ = true;
    SendPointer(pressed_.get(), &PointerHandler::OnBeginDrag, e);
  }
  if (dragging_) SendPointer(pressed_.get(), &PointerHandler::OnDrag, e);
}

void EventSystem::Drag(float sx, float sy) {
  if (!held_) return;
  PointerEvent e = Event(sx, sy);
  pointer_ = {sx, sy};
  if (!pressed_) return;
  // No threshold applies here; the first call begins the drag at once.
  if (!dragging_) {
    dragging_ = true;
    SendPointer(pressed_.get(), &PointerHandler::OnBeginDrag, e);
  }
  SendPointer(pressed_.get(), &PointerHandler::OnDrag, e);
}

void EventSystem::Up(float sx, float sy) {
  PointerEvent e = Event(sx, sy);
  pointer_ = {sx, sy};
  held_ = false;
  GameObject* target = pressed_.get();
  SendPointer(target, &PointerHandler::OnPointerUp, e);
  if (dragging_) SendPointer(target, &PointerHandler::OnEndDrag, e);
  // A click needs a release over the same handler object and no drag since the press.
  if (target && !dragging_ && HandlerObjectAt(sx, sy) == target) SendPointer(target, &PointerHandler::OnPointerClick, e);
  dragging_ = false;
  pressed_.reset();
}

bool EventSystem::PressObject(GameObject* target) {
  if (!target || !target->activeInHierarchy()) return false;
  SendPointer(target, &PointerHandler::OnPointerDown, PointerEvent{});
  return true;
}

bool EventSystem::ReleaseObject(GameObject* target) {
  if (!target || !target->activeInHierarchy()) return false;
  SendPointer(target, &PointerHandler::OnPointerUp, PointerEvent{});
  SendPointer(target, &PointerHandler::OnPointerClick, PointerEvent{});
  return true;
}

void PressGuard::OnEnable() { openedAt_ = Time::realtimeSinceStartup(); }

bool PressGuard::Guarding() const {
  // A negative openedAt_ means never enabled. Opened at 10.0 s, it guards at 10.3 s but not at
  // 10.4 s.
  return openedAt_ >= 0.0 && Time::realtimeSinceStartup() - openedAt_ < kSeconds;
}

void Button::OnPointerDown(const PointerEvent&) {
  if (interactable && onDown) onDown();
}
void Button::OnPointerUp(const PointerEvent&) {
  if (interactable && onUp) onUp();
}
void Button::OnPointerClick(const PointerEvent&) {
  if (interactable && onClick) onClick();
}

bool Input::GetKeyDown(int key) { return Engine::Active() && Engine::Active()->KeyDownThisFrame(key); }
bool Input::GetKey(int key) { return Engine::Active() && Engine::Active()->KeyHeld(key); }

bool Input::GetKeyUp(int key) { return Engine::Active() && Engine::Active()->KeyUpThisFrame(key); }

void Input::UseKeyDown(int key) {
  if (Engine::Active()) Engine::Active()->UseKeyDown(key);
}

}  // namespace engine
