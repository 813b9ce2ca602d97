#include "screen/ShareCard.h"

#include "screen/LocalizationUILabel.h"
#include "services/LocalizationIndexes.h"
#include "services/LocalizationManager.h"
#include "session/GameManager.h"

void ShareCard::OnEnable() {
  if (!scoreText) return;
  std::string word = LocalizationUILabel::ToUpper(LocalizationManager::instance().GetString(LocalizationIndexes::HI_SCORE_LABEL));
  if (word.empty()) word = "HI-SCORE";
  // Drawn run by run: the word in its script's face, the number in the card's own.
  scoreText->fontPerRun = true;
  scoreText->text(word + " " + std::to_string(GameManager::instance()->HighScore()));
}
