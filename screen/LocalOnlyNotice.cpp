/*
 * Each frame this matches the notice's active state to PlayedUnranked(), hiding it when no valid
 * GameManager exists.
 */
#include "screen/LocalOnlyNotice.h"

#include "engine/GameObject.h"
#include "session/GameManager.h"

void LocalOnlyNotice::Update() {
  GameManager* game = GameManager::IsInstanceValid() ? GameManager::instance() : nullptr;
  const bool show = game && game->PlayedUnranked();
  if (notice && notice->activeSelf() != show) notice->SetActive(show);
}
