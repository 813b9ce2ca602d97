#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
}

// Shows `notice` on the LCD while the game in play, or the one just ended, of a signed-in player
// goes to the local ranking only (no leaderboard ticket kept, an option changed under it, or
// restored from a saved game). It goes at the next game played on a ticket.
class LocalOnlyNotice : public engine::Component {
 public:
  engine::Ref<engine::GameObject> notice;
  void Update() override;
};
