#include "screen/GhostScore.h"

#include <string>

#include "engine/GameObject.h"
#include "session/GameManager.h"

void GhostScore::Update() {
  GameManager* game = GameManager::IsInstanceValid() ? GameManager::instance() : nullptr;
  const ChallengeRace* race = game ? &game->Challenge() : nullptr;
  // Only the game that raced the ghost shows it; the next game brings the clock back.
  const bool show = race && race->Followed() && (race->Armed() || game->gameState != GameState::Playing);
  if (show != shown_) {
    shown_ = show;
    if (ghost) ghost->SetActive(show);
    for (auto& part : time)
      if (part) part->SetActive(!show);
    ghostShown_ = ownShown_ = -1;
  }
  if (!show) return;
  // Text is written only when a number changes: no string is made in a frame that shows the same.
  if (race->FollowedGhost() == ghostShown_ && race->FollowedOwn() == ownShown_) return;
  ghostShown_ = race->FollowedGhost();
  ownShown_ = race->FollowedOwn();
  if (score) score->text(std::to_string(ghostShown_));
  if (difference) difference->text(ChallengeRace::Difference(ownShown_, ghostShown_));
}
