/*
 * Chooses a text colour by contrast: channels are made linear, weighted into luminance and
 * compared, and an ink counts only by its worst background.
 */
#include "engine/Contrast.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float Linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float WorstRatio(Color ink, std::initializer_list<Color> backgrounds) {
  // 21 is the top of the scale, (1 + 0.05) / (0 + 0.05), so a real ratio can only lower it. With
  // no backgrounds it stays 21.
  float worst = 21.f;
  for (const Color& b : backgrounds) worst = std::min(worst, ContrastRatio(ink, b));
  return worst;
}
}  // namespace

float RelativeLuminance(Color c) {
  return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float ContrastRatio(Color a, Color b) {
  const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color ReadableInk(std::initializer_list<Color> backgrounds, std::initializer_list<Color> inks, float ratio) {
  for (const Color& ink : inks)
    if (WorstRatio(ink, backgrounds) >= ratio) return ink;
  const Color black{0.f, 0.f, 0.f, 1.f}, white{1.f, 1.f, 1.f, 1.f};
  // A tie goes to black.
  return WorstRatio(black, backgrounds) >= WorstRatio(white, backgrounds) ? black : white;
}

}  // namespace engine
