#pragma once
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Press feedback for a caption: it moves to its pressed place while the pointer is over the
// button and back when the pointer leaves.
class HoverCaption : public engine::Component, public engine::PointerHandler {
 public:
  engine::Ref<engine::GameObject> text;
  engine::Vec2 normalPos{};
  engine::Vec2 pressPos{};

  void OnEnterButton();
  void OnExitButton();

  void OnPointerEnter(const engine::PointerEvent&) override { OnEnterButton(); }
  void OnPointerExit(const engine::PointerEvent&) override { OnExitButton(); }
};
