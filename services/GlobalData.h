#pragma once
#include <map>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// Keeps its object across scene loads; a later object of the same name is destroyed at creation.
class GlobalData : public engine::Component {
 public:
  void Awake() override;

 private:
  static std::map<std::string, engine::Ref<engine::GameObject>>& cache();
};
