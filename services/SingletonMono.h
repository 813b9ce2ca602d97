#pragma once
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

// The type's name without namespaces or template arguments ("GameManager"), read off its
// mangled name: <length><name>, inside N...E for one in a namespace, template arguments after
// it. (The library's demangler would cost the page 45 KB of code for these few names.)
template <class T>
std::string BareTypeName() {
  const std::string_view mangled = typeid(T).name();
  std::string_view rest = mangled, last;
  if (!rest.empty() && rest.front() == 'N') rest.remove_prefix(1);
  while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) {
    std::size_t length = 0, digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
      length = length * 10 + static_cast<std::size_t>(rest[digits++] - '0');
    if (length > rest.size() - digits) break;
    last = rest.substr(digits, length);
    rest.remove_prefix(digits + length);
  }
  return std::string(last.empty() ? mangled : last);
}

// Holder of a scene controller: callers ask instance() at every use and keep nothing.
template <class T>
class SingletonMono : public engine::Component {
 public:
  // The held controller; found in the scene or made on first request, so never absent
  // while a scene exists.
  static T* instance() {
    if (singleton) return singleton.get();
    engine::Scene* scene = engine::Scene::Active();
    if (!scene) return nullptr;
    singleton = scene->FindFirstObjectOfType<T>();
    if (!singleton) {
      engine::GameObject* holder = scene->CreateObject("[@" + BareTypeName<T>() + "]");
      singleton = holder->AddComponent<T>();
    }
    return singleton.get();
  }
  // Neither searches nor creates.
  static bool IsInstanceValid() { return static_cast<bool>(singleton); }

 private:
  static inline engine::Ref<T> singleton;
};
