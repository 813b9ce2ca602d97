#pragma once
#include "engine/Component.h"

// Gives the slide switch on its object (engine::Toggle) its OFF and ON captions in the player's
// language, each in the face its script needs; again once the table arrives if it was not there.
class LocalizedSwitch : public engine::Component {
 public:
  void OnEnable() override;
  void Update() override;

 private:
  void Fill();
  bool waitingForTable_ = false;
};
