#pragma once
#include <string>

#include "engine/Drawable.h"

// The level-up progress: its text ("37%") is drawn as lit segment digits over unlit "8"s, with
// the per-cent sign in the caption font, like the percentage of a handheld's LCD.
class PercentLabel : public engine::Text {
 public:
  std::string suffixFontPath;  // the caption font for what follows the digits
  int cells = 3;               // digit positions, unlit ones show a faint "8"
  engine::Color unlit{0.f, 0.f, 0.f, 60.f / 255.f};
  void Draw(const engine::DrawContext& ctx) override;
};
