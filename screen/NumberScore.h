#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Drawable.h"
#include "engine/Ref.h"

// A row of LCD digit cells, written right-aligned. Every position always exists: one that holds
// no character shows a faint "8" (all segments), or nothing at all. With an unlit "8" under each
// cell (as the scene's displays have), every place shows its unlit segments faintly, the lit
// segments over them, as an LCD does.
class NumberScore : public engine::Component {
 public:
  static constexpr engine::Color HIDE_COLOR = engine::FromRGBA8(0, 0, 0, 60);
  static constexpr engine::Color TRANSPARENT_COLOR = engine::FromRGBA8(0, 0, 0, 0);
  static constexpr engine::Color LIT_COLOR = engine::FromRGBA8(0, 0, 0, 255);

  // The cells from the right: element 0 is the units digit. Set by the scene.
  std::vector<engine::Ref<engine::Text>> number;
  // The faint "8" under each cell, in the same order; empty for a display without them.
  std::vector<engine::Ref<engine::Text>> unlit;
  // Cells 6 and 7 start hidden and appear for good once a Score of seven or more characters is shown.
  bool extraScore = false;

  // Decimal text, the rest unlit "8"s; may reveal the extra cells.
  void Score(int value);
  // Decimal text, the rest invisible; never touches the extra cells.
  void ScoreWithoutChangeColor(int value);
  // The characters as given, the rest unlit "8"s; never touches the extra cells.
  void Text(std::string_view value);

  // What the row shows, leftmost cell first: a lit cell's character, '_' for an unlit "8",
  // ' ' for an invisible cell; cells whose object is hidden are left out.
  std::string Displayed() const;

 private:
  void Write(std::string_view s, engine::Color rest);
};

// The faint "8"s behind a right-aligned digit text drawn as one line (the options panel's values,
// the ranking): at every place, the lit digits over them, as on the LCD's own displays.
class UnlitBack : public engine::Component {
 public:
  engine::Ref<engine::Text> lit;
  size_t cells = 1;
  void Update() override;
  // `cells` positions, each an unlit 8 (under the lit ones too).
  static std::string Pattern(size_t cells, size_t litCount);

 private:
  size_t shown_ = static_cast<size_t>(-1);
};
