#pragma once
#include "engine/Component.h"
#include "engine/Drawable.h"
#include "engine/Ref.h"

// What the capture camera adds to a shared picture: the game's name and the high score,
// written each time the card is shown for a capture.
class ShareCard : public engine::Component {
 public:
  engine::Ref<engine::Text> scoreText;
  void OnEnable() override;
};
