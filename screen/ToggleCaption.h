#pragma once
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Toggle.h"

// Press feedback for a toggle's caption: at its pressed place while the toggle is on, at its
// normal place while it is off.
class ToggleCaption : public engine::Component {
 public:
  engine::Ref<engine::Toggle> toggle;
  engine::Ref<engine::GameObject> text;
  engine::Vec2 normalPos{};
  engine::Vec2 pressPos{};

  void OnValueChange();

  // Listens to the toggle's changes, after the handler the toggle already has (set that first),
  // so a change made by code moves the caption as well as one made by a click. Runs on wake-up,
  // or at the first enable or start at which `toggle` is set; content may call it itself.
  void Listen();
  void Awake() override { Listen(); }
  void OnEnable() override { Listen(); }
  void Start() override { Listen(); }

 private:
  bool listening_ = false;
};
