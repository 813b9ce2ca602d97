#pragma once
#include <string>
#include <string_view>

#include "engine/Component.h"

// Fills the text widget on its object from the localization table each time the label is shown,
// in upper case when isUpper is set, smaller when it is wider than maxWidth. The font follows the
// text: a label keeps its own font for Latin and Cyrillic and takes a Thai, Arabic, Korean or
// Chinese/Japanese face when its text is in one of those.
class LocalizationUILabel : public engine::Component {
 public:
  explicit LocalizationUILabel(std::string textId = {}, bool upper = false)
      : isUpper(upper), id(std::move(textId)) {}

  bool isUpper = false;
  // A text wider than its place shrinks down to this share of the label's size; below that it
  // takes two lines, broken near the middle.
  static constexpr float kFloorShare = 0.72f;
  // When above 0: a text wider than this (world units, at the label's own size) is drawn
  // smaller until it fits, so a longer language keeps to the label's place.
  float maxWidth = 0.f;
  // Shown after the text as it stands (a version number).
  std::string suffix;
  const std::string& Id() const { return id; }

  void OnEnable() override;
  // A label shown before the table was loaded fills itself in the first frame the table is
  // there (the HUD's labels are shown from the start and never shown again); one whose face was
  // still arriving fits itself again in the frame it is there.
  void Update() override;

  // Unicode upper case of the letters the game's languages use (Latin with its diacritics,
  // Vietnamese, Romanian, Cyrillic, full-width Latin); other text is left as it is.
  static std::string ToUpper(std::string_view utf8);
  // The font that draws `text`: the face for its first letter outside Latin and Cyrillic (Thai,
  // Arabic, Hangul, Chinese/Japanese; bold when the base font is bold and the face has a bold),
  // otherwise `baseFont`.
  static std::string FontFor(std::string_view text, const std::string& baseFont);
  // The same choice for one code point, as text drawn run by run asks it (engine::Text::runFont):
  // null for a space, which goes with the run around it.
  static const std::string* RunFont(char32_t codepoint, const std::string& baseFont);
  // Fits `value` in `maxWidth` world units: the font size from `baseSize` down to the floor, then
  // two lines. Needs a renderer to measure with; without one the text keeps its size.
  static void Fit(std::string& value, const std::string& fontPath, float baseSize, float maxWidth, float& fontSize);
  // The size at which one line of `value` fits in `maxWidth`, at most `baseSize` (no floor, no
  // second line: for texts with no room below them).
  static float ShrinkSize(std::string_view value, const std::string& fontPath, float baseSize, float maxWidth);

 private:
  void Show();
  std::string id;
  std::string baseFont_;
  float baseSize_ = 0.f;
  bool baseFontKnown_ = false;
  bool waitingForTable_ = false;
  bool waitingForFont_ = false;
  std::string waitingFont_;
};
