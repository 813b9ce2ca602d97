#pragma once
#include <array>

#include "content/KeyBindings.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Plays the console from a keyboard: each key presses and releases one on-screen button, so the
// game sees exactly what a thumb on the button would do.
class KeyboardControls : public engine::Component {
 public:
  engine::Ref<engine::GameObject> buttons;  // the container the named buttons live under
  void Update() override;

 private:
  std::array<bool, KeyBindings::kButtonCount> held_{};  // pressed by a key, not let go yet
};
