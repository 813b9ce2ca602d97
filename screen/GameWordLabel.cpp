/*
 * Compares the label's text with a list of English words every frame and swaps an exact match for
 * its upper-cased translation, with face and size worked out from the label's original ones.
 */
#include "screen/GameWordLabel.h"

#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Redraw.h"
#include "screen/LocalizationUILabel.h"
#include "services/ConfigManager.h"
#include "services/LocalizationManager.h"

void GameWordLabel::Update() {
  auto* label = gameObject()->GetComponent<engine::Text>();
  if (!label || !ConfigManager::localizationTable) return;
  if (!baseKnown_) {
    // Taken once, before any swap, so a shrunk size or a script's face never becomes the base.
    baseKnown_ = true;
    baseFont_ = label->fontPath;
    baseSize_ = label->fontSize;
  }
  for (const Word& w : words) {
    if (label->text() != w.english) continue;
    std::string value = LocalizationUILabel::ToUpper(LocalizationManager::instance().GetString(w.id));
    if (value.empty() || value == w.english) return;  // English, or a table without the word
    label->fontPath = LocalizationUILabel::FontFor(value, baseFont_);
    if (maxWidth > 0.f) LocalizationUILabel::Fit(value, label->fontPath, baseSize_, maxWidth, label->fontSize);
    // The new text no longer matches the English word, so later frames leave it alone until the
    // game writes again.
    label->text(value);
    engine::Redraw::Mark();
    return;
  }
}
