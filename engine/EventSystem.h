#pragma once
#include <functional>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/Ref.h"

namespace engine {

class GameObject;

struct PointerEvent {
  Vec2 screen;  // output pixels, y down
  Vec2 world;   // design units, y up
  Vec2 delta;   // movement since the last pointer event, output pixels, y down
};

// Implemented by components that take pointer events; the event system finds them on the object
// hit by the pointer or on its nearest ancestor that has one.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnInitializePotentialDrag(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
};

// Routes the primary pointer (mouse or first finger) by raycast against the drawables marked as
// raycast targets, topmost first; tracks press, enter/exit, click and drag past a threshold.
class EventSystem : public InputListener {
 public:
  explicit EventSystem(Engine& engine, View2D view);
  ~EventSystem() override;
  static EventSystem* Current() { return current_; }

  void OnInput(const InputEvent& event) override;

  // Objects under a screen point, topmost first (reuses `results`).
  void Raycast(float sx, float sy, std::vector<GameObject*>& results) const;
  // The primary pointer's last position, output pixels, y down.
  Vec2 pointer() const { return pointer_; }
  bool pointerHeld() const { return held_; }
  // Reports a drag of the held pointer to a screen point, as a person's drag would.
  void Drag(float sx, float sy);
  // Presses and releases a named object's handlers as a pointer on it would (scripts, keys).
  static bool PressObject(GameObject* target);
  static bool ReleaseObject(GameObject* target);

  float dragThreshold = 10.f;  // output pixels
  View2D& view() { return view_; }

 private:
  void Down(float sx, float sy);
  void Move(float sx, float sy);
  void Up(float sx, float sy);
  PointerEvent Event(float sx, float sy) const;
  GameObject* HandlerObjectAt(float sx, float sy) const;

  static inline EventSystem* current_ = nullptr;
  Engine& engine_;
  View2D view_;
  Vec2 pointer_{};
  Vec2 pressAt_{};
  bool held_ = false;
  bool dragging_ = false;
  Ref<GameObject> pressed_;
  Ref<GameObject> hovered_;
  mutable std::vector<GameObject*> hits_;
};

// Calls every pointer handler on one object.
void SendPointer(GameObject* target, void (PointerHandler::*method)(const PointerEvent&), const PointerEvent& e);

// A clickable widget: down / up / click actions, and an interactable switch.
class Button : public Component, public PointerHandler {
 public:
  std::function<void()> onDown;
  std::function<void()> onUp;
  std::function<void()> onClick;
  bool interactable = true;

  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnPointerClick(const PointerEvent&) override;
};

// On a panel or dialog: a press in it shortly after it opened is not taken. The second click of a
// quick double click on the key that opens it would otherwise land on whatever lies under the
// pointer in it (a press that began before it opened goes to what was pressed then anyway).
class PressGuard : public Component {
 public:
  static constexpr double kSeconds = 0.35;  // real time
  void OnEnable() override;
  bool Guarding() const;

 private:
  double openedAt_ = -1.0;
};

// Keys pressed in the current frame (the back key, keyboard play).
class Input {
 public:
  static bool GetKeyDown(int key);
  static bool GetKey(int key);
  static bool GetKeyUp(int key);
  // The press was used (a dialog's focused button took it): GetKeyDown is false for it now.
  static void UseKeyDown(int key);
};

}  // namespace engine
