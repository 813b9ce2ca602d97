#pragma once
#include <array>

#include "content/KeyBindings.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Plays the console from a keyboard: each key presses and releases one on-screen button, so the
// game sees exactly what a thumb on the button would do, and when: at input delivery, before a
// new piece starts its fall, which is where a replay's commands are played back.
class KeyboardControls : public engine::Component, public engine::InputListener {
 public:
  engine::Ref<engine::GameObject> buttons;  // the container the named buttons live under
  void OnEnable() override;
  void Update() override;  // joins a loop made after it was enabled
  void OnDisable() override;
  void OnInput(const engine::InputEvent&) override {}
  void OnInputDelivered() override;

 private:
  bool registered_ = false;
  std::array<bool, KeyBindings::kButtonCount> held_{};  // pressed by a key, not let go yet
};
