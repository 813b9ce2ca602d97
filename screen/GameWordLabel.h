#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

// A label the game writes English words into ("SCORE", "HI-SCORE"): each such word is shown in
// the player's language instead, in the face and size its script needs, the frame it is written.
class GameWordLabel : public engine::Component {
 public:
  struct Word {
    std::string english;
    std::string id;
  };
  std::vector<Word> words;
  float maxWidth = 0.f;  // as LocalizationUILabel's

  void Update() override;

 private:
  std::string baseFont_;
  float baseSize_ = 0.f;
  bool baseKnown_ = false;
};
