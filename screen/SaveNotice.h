#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
}

// Shows `notice` on the LCD while the store cannot write: the player knows the high score and
// settings of this run may not be kept. It goes away by itself once writing works again.
class SaveNotice : public engine::Component {
 public:
  engine::Ref<engine::GameObject> notice;
  void Update() override;
};
