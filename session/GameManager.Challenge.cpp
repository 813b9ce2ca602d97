// The day's challenge: one game on the day's seed and options, sent with its own ticket, raced
// against the day's leader; the player's own options are put back as it ends.
#include <algorithm>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"

void GameManager::PlayChallenge(const DailyChallenge& day, const LeaderboardTicket& ticket) {
  // A game in play (or ending) is never replaced by the challenge.
  if (gameState != GameState::None && gameState != GameState::Ready) return;
  challenge.Arm(day, ticket, {Level(), LevelSpeed(), AutoLevelUp(), QuickDown()});
  const ChallengeOptions o = challenge.Options();
  Level(std::clamp(o.level, 0, GameConfig::MAX_LEVEL));
  LevelSpeed(o.speed);
  AutoLevelUp(o.autoLevelUp);
  QuickDown(o.quickDown);
  PrepareNextGame(ticket.seed);
  engine::Log::Info("The day's challenge " + day.day + " starts");
  StartFromIdle();
}

void GameManager::PlayFromIdle() {
  if (gameState == GameState::None || gameState == GameState::Ready) StartFromIdle();
}

void GameManager::Update() {
  if (challenge.Armed() && gameState == GameState::Playing) FollowChallenge();
}

void GameManager::FollowChallenge() {
  if (GameRecorder::Get().recording()) challenge.Follow(GameRecorder::Get().frame(), Score());
}

void GameManager::EndChallenge() {
  std::optional<ChallengeOptions> own = challenge.Finish();
  if (!own) return;
  Level(own->level);
  LevelSpeed(own->speed);
  AutoLevelUp(own->autoLevelUp);
  QuickDown(own->quickDown);
  engine::Prefs::Current().Save();
}
