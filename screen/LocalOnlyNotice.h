#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
}

// Shows `notice` on the LCD while the game in play, or the one just ended, was started by a
// signed-in player with no leaderboard ticket kept (offline, none fetched yet): it goes to the
// local ranking only. It goes at the next game played on a ticket.
class LocalOnlyNotice : public engine::Component {
 public:
  engine::Ref<engine::GameObject> notice;
  void Update() override;
};
