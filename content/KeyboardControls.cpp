#include "content/KeyboardControls.h"

#include <string_view>

#include "content/SceneBuilder.h"
#include "engine/EventSystem.h"
#include "engine/InputEvent.h"

namespace {
struct Binding {
  int key;
  std::string_view button;
};
constexpr Binding kBindings[] = {
    {engine::Key::Left, "left"},    {engine::Key::Right, "right"}, {engine::Key::Down, "down"},
    {engine::Key::Up, "up"},        {engine::Key::Space, "rotate"}, {engine::Key::X, "rotate"},
    {engine::Key::P, "pause"},      {engine::Key::Return, "pause"}, {engine::Key::R, "reset"},
    {engine::Key::M, "sound"},      {engine::Key::O, "options"},
};
}  // namespace

void KeyboardControls::Update() {
  if (!buttons) return;
  for (const Binding& b : kBindings) {
    bool down = engine::Input::GetKeyDown(b.key), up = engine::Input::GetKeyUp(b.key);
    if (!down && !up) continue;
    engine::GameObject* button = build::FindDeep(buttons.get(), b.button);
    if (down) engine::EventSystem::PressObject(button);
    if (up) engine::EventSystem::ReleaseObject(button);
  }
}
