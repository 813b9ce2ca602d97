#include "screen/ShareCard.h"

#include "session/GameManager.h"

void ShareCard::OnEnable() {
  if (scoreText) scoreText->text("HI-SCORE " + std::to_string(GameManager::instance()->HightScore()));
}
