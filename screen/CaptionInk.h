#pragma once
#include "engine/Color.h"
#include "engine/Component.h"

// A console key's caption drawn on the body: its ink is the light one, else the dark one, else
// black or white, whichever reaches 4.5:1 on the body's gradient where the caption stands, on
// every skin and any custom pair.
class CaptionInk : public engine::Component {
 public:
  engine::Color light, dark;
  float designWidth = 720.f, designHeight = 1280.f;
  void Update() override;
};
