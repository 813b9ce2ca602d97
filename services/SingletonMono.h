#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

// The type's name without namespaces or template arguments ("GameManager").
template <class T>
std::string BareTypeName() {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : typeid(T).name();
  if (auto lt = name.find('<'); lt != std::string::npos) name.erase(lt);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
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
