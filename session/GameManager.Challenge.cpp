// The day's challenge: one game on the day's seed and options, sent with its own ticket, raced
// against the day's leader; the player's own options are put back as it ends.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"

namespace {
// The player's own options while a challenge game is played with the day's, so that a game that
// quits in the middle of it gives them back at the next start: "level speed autoLevelUp quickDown".
constexpr const char* kOptionsKeptByChallenge = "ChallengeKeptOptions";
}  // namespace

void GameManager::PlayChallenge(const DailyChallenge& day, const LeaderboardTicket& ticket) {
  // A game in play (or ending) is never replaced by the challenge.
  if (gameState != GameState::None && gameState != GameState::Ready) return;
  challenge.Arm(day, ticket, {Level(), LevelSpeed(), AutoLevelUp(), QuickDown()});
  engine::Prefs::Current().SetString(kOptionsKeptByChallenge, std::to_string(Level()) + " " + std::to_string(LevelSpeed()) +
                                                                   " " + std::to_string(AutoLevelUp()) + " " +
                                                                   std::to_string(QuickDown()));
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
  engine::Prefs::Current().DeleteKey(kOptionsKeptByChallenge);
  engine::Prefs::Current().Save();
}

void GameManager::PutBackOptionsAChallengeKept() {
  engine::Prefs& store = engine::Prefs::Current();
  const std::string kept = store.GetString(kOptionsKeptByChallenge, "");
  if (kept.empty()) return;
  int level = 0, speed = 0, autoLevelUp = 0, quickDown = 0;
  if (std::sscanf(kept.c_str(), "%d %d %d %d", &level, &speed, &autoLevelUp, &quickDown) == 4) {
    Level(std::clamp(level, 0, GameConfig::MAX_LEVEL));
    LevelSpeed(std::clamp(speed, 1, GameConfig::MAX_SPEED_LEVEL));
    AutoLevelUp(autoLevelUp == 1 ? 1 : 0);
    QuickDown(quickDown == 1 ? 1 : 0);
    engine::Log::Info("The options kept aside by an unfinished challenge are the player's again");
  } else {
    engine::Log::Error("The options kept aside by a challenge could not be read: '" + kept + "'; the stored ones stay");
  }
  store.DeleteKey(kOptionsKeptByChallenge);
}
