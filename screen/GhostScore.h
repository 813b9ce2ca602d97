#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Drawable.h"

namespace engine {
class GameObject;
}

// While the day's challenge is played (and after it, until the next game), the LCD's TIME area
// shows the leader's ghost score at the same frame and the own score's difference to it.
class GhostScore : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ghost;          // the ghost's caption and digits
  engine::Ref<engine::Text> score, difference;
  std::vector<engine::Ref<engine::GameObject>> time;  // the clock the ghost stands in for
  void Update() override;

 private:
  bool shown_ = false;
  long long ghostShown_ = -1, ownShown_ = -1;
};
