#pragma once
#include <initializer_list>

#include "engine/Color.h"

namespace engine {

// WCAG 2 relative luminance of a colour whose channels are sRGB values (as FromRGBA8 gives).
float RelativeLuminance(Color c);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
float ContrastRatio(Color a, Color b);
// The first ink that reaches `ratio` on every background; when none does, black or white,
// whichever reads better on the worst of them (one of the two always reaches 4.58 on a single
// colour).
Color ReadableInk(std::initializer_list<Color> backgrounds, std::initializer_list<Color> inks, float ratio = 4.5f);

}  // namespace engine
