#include "content/KeyboardControls.h"

#include "content/KeyBindings.h"
#include "content/SceneBuilder.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/InputEvent.h"
#include "engine/Selectable.h"

void KeyboardControls::OnEnable() { Update(); }

void KeyboardControls::Update() {
  if (engine::Engine* loop = engine::Engine::Active(); loop && !registered_) {
    loop->AddListener(this);
    registered_ = true;
  }
}

void KeyboardControls::OnDisable() {
  if (!registered_) return;
  if (engine::Engine* loop = engine::Engine::Active()) loop->RemoveListener(this);
  registered_ = false;
}

void KeyboardControls::OnInputDelivered() {
  if (!buttons || !isActiveAndEnabled()) return;
  // A panel, dialog or ad that has the keyboard keeps every press but back from the console; a
  // button a key held down before it came up is still let go, so nothing stays pressed under it.
  const bool modal = engine::KeyboardNavigation::Capturing();
  const KeyBindings& bindings = KeyBindings::Current();
  for (int b = 0; b < KeyBindings::kButtonCount; ++b) {
    auto button = static_cast<KeyBindings::Button>(b);
    for (int key : bindings.Keys(button)) {
      bool down = engine::Input::GetKeyDown(key), up = engine::Input::GetKeyUp(key);
      if (!down && !up) continue;
      if (button == KeyBindings::Back) {
        // Escape is the back key itself; another key bound to back stands in for it next frame.
        if (down && key != engine::Key::Escape && engine::Engine::Active()) {
          engine::InputEvent e{};
          e.key = engine::Key::Escape;
          e.type = engine::InputEvent::Type::KeyDown;
          engine::Engine::Active()->PushEvent(e);
          e.type = engine::InputEvent::Type::KeyUp;
          engine::Engine::Active()->PushEvent(e);
        }
        continue;
      }
      if (modal && button != KeyBindings::Back) down = false;
      if (up && !held_[b] && !down) up = false;
      if (!down && !up) continue;
      engine::GameObject* target = build::FindDeep(buttons.get(), KeyBindings::ButtonName(button));
      if (down) engine::EventSystem::PressObject(target);
      if (up) engine::EventSystem::ReleaseObject(target);
      held_[b] = (held_[b] || down) && !up;
    }
  }
}
