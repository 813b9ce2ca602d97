#pragma once
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/EventSystem.h"

// Press feedback: the button's face (its first child) sinks while the pointer holds the button
// and rises again when the pointer slides off; releasing anywhere ends the hold.
class PressedFace : public engine::Component, public engine::PointerHandler {
 public:
  engine::Vec3 normalPosition{};
  engine::Vec3 pressPosition{};

  void OnPressButton();
  void OnUpButton();
  void OnEnterButton();
  void OnExitButton();

  // The event system's pointer events on this button.
  void OnPointerDown(const engine::PointerEvent&) override { OnPressButton(); }
  void OnPointerUp(const engine::PointerEvent&) override { OnUpButton(); }
  void OnPointerEnter(const engine::PointerEvent&) override { OnEnterButton(); }
  void OnPointerExit(const engine::PointerEvent&) override { OnExitButton(); }

  bool pressed() const { return press; }

 private:
  void MoveFace(const engine::Vec3& to);
  bool press = false;
};
