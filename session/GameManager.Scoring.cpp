// The numbers of a game: score, start level, speed level and its automatic rise, and the stored
// options that are plain switches.
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/Drawable.h"
#include "engine/Prefs.h"
#include "screen/GUIManager.h"
#include "screen/NumberScore.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/ScoreMath.h"
#include "rules/Scoring.h"
#include "session/StoreKeys.h"

namespace {
engine::Prefs& Store() { return engine::Prefs::Current(); }

// Saturates instead of wrapping: a 64-bit result past either end of int becomes INT_MAX or
// INT_MIN.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

void SetInt(const StoreKey& key, int value) { Store().SetInt(key.name, value); }
}  // namespace

float GameManager::SpeedOfLevel(int levelSpeed) { return rules::SecondsPerRow(levelSpeed); }

// The score lives in the field, in the rules and on the label, and is set in all three together.
// ShowRules copies the rules' score back through here on each Scored event, so a restored score
// must reach the rules too.
void GameManager::Score(int value) {
  _score = value;
  rules_.SetScore(value);
  if (GUIManager* gui = GUIManager::instance(); gui && gui->score) gui->score->Score(value);
}

int GameManager::HighScore() const { return ReadInt(store_keys::HighScore); }
void GameManager::HighScore(int value) { SetInt(store_keys::HighScore, value); }

int GameManager::Level() const { return ReadInt(store_keys::Level); }
void GameManager::Level(int value) {
  // The writers keep it within 0..MAX_LEVEL; the setter stores what it is given.
  SetInt(store_keys::Level, value);
  if (GUIManager* gui = GUIManager::instance(); gui && gui->level) gui->level->Score(value);
}

int GameManager::LevelSpeed() const { return ReadInt(store_keys::LevelSpeed); }
void GameManager::LevelSpeed(int value) {
  // Zero or a negative level becomes 1, so callers that need the level in force read LevelSpeed()
  // back afterwards.
  value = std::clamp(value, 1, GameConfig::MAX_SPEED_LEVEL);
  SetInt(store_keys::LevelSpeed, value);
  if (GUIManager* gui = GUIManager::instance(); gui && gui->speed) gui->speed->ScoreWithoutChangeColor(value);
  speed = SpeedOfLevel(value);
  rules_.SetSpeedLevel(value);
}

int GameManager::AutoLevelUp() const { return ReadInt(store_keys::AutoLevelUp); }
// The progress display follows at the callers' next RefreshUI.
void GameManager::AutoLevelUp(int value) {
  SetInt(store_keys::AutoLevelUp, value);
  rules_.SetAutoLevelUp(value);
}

int GameManager::Vibrate() const { return ReadInt(store_keys::Vibrate); }
void GameManager::Vibrate(int value) { SetInt(store_keys::Vibrate, value); }

int GameManager::QuickDown() const { return ReadInt(store_keys::QuickDown); }
void GameManager::QuickDown(int value) {
  SetInt(store_keys::QuickDown, value);
  // Only 1 turns the option on; ShowRules reads this cached flag to decide whether a landing makes
  // its own sound.
  isQuickDown = value == 1;
  rules_.SetQuickDown(value);
}

int GameManager::Gesture() const { return ReadInt(store_keys::Gesture); }
void GameManager::Gesture(int value) {
  SetInt(store_keys::Gesture, value);
  isGesture = value == 1;
}

// The rules do the counting; the two fields are copies for the percent label. Does nothing unless
// automatic levelling is on, and returns true when the points raised the speed level.
bool GameManager::PlusScoreLevelUp(int value) {
  if (AutoLevelUp() != 1) return false;
  const bool rose = rules_.CountTowardNextSpeed(value);
  curScoreLevelUp = rules_.pointsTowardNextSpeed();
  scoreToLevelUp = rules_.pointsToNextSpeed();
  // Must come before the label update, which reads the stored level to see whether the maximum is
  // reached.
  if (rose) LevelSpeed(rules_.speedLevel());
  UpdateLevelUpPercent();
  return rose;
}

// Shows progress as a whole percent: 1000 of 3000 points gives "33%". At the top speed level it
// stays "0%".
void GameManager::UpdateLevelUpPercent() {
  char buf[16];
  char* end = buf;
  if (LevelSpeed() >= GameConfig::MAX_SPEED_LEVEL) {
    *end++ = '0';
  } else {
    // 32-bit float arithmetic, truncated toward zero, as the label has always shown it.
    float percent = static_cast<float>(curScoreLevelUp) / static_cast<float>(scoreToLevelUp) * 100.f;
    // A zero threshold divides to infinity or NaN, which must not reach the cast to int.
    if (!std::isfinite(percent)) percent = 0.f;
    // The bound keeps the cast within int and the text within 11 characters, leaving room in the
    // buffer for the percent sign.
    percent = std::clamp(std::trunc(percent), -1e9f, 1e9f);
    end = std::to_chars(buf, buf + sizeof buf - 1, static_cast<int>(percent)).ptr;
  }
  *end++ = '%';
  if (GUIManager* gui = GUIManager::instance(); gui && gui->textLevelUp)
    gui->textLevelUp->text(std::string_view(buf, static_cast<size_t>(end - buf)));
}

void GameManager::ChangeLevelSpeed(int levelSpeed) {
  LevelSpeed(levelSpeed);
  // Reads the level back so the threshold belongs to the clamped level, not to the raw argument.
  scoreToLevelUp = rules::PointsToNextSpeed(LevelSpeed());
  curScoreLevelUp = 0;
  rules_.SetSpeedProgress(scoreToLevelUp, curScoreLevelUp);
  UpdateLevelUpPercent();
}

int GameManager::ScoreForLevelUp(int level) { return ClampToInt(int64_t{level} * 1000 + 2000); }

// Closed form of the sum of ScoreForLevelUp over the levels below this one: level 2 needs 3000,
// level 3 needs 7000, level 4 needs 1000 + 16000 - 5000 = 12000.
int GameManager::TotalScoreForLevel(int level) {
  if (level < 2) return 0;
  if (level > 100000) return INT_MAX;  // far past the 32-bit range already; keeps the product in 64 bits
  const int64_t l = level;
  return ClampToInt(1000 * ((l - 2) * (l - 3) / 2) + 4000 * l - 5000);
}

// Inverse of TotalScoreForLevel: a score equal to a level's total already counts as that level, so
// 2999 gives 1 and 3000 gives 2. A negative score gives 1.
int GameManager::ScoreToLevel(int score) {
  int64_t sum = 0;  // wide: the sum passes any 32-bit score before it could wrap
  for (int k = 1; k <= 9998; ++k) {
    sum += int64_t{k} * 1000 + 2000;
    if (sum > score) return k;
  }
  return 999;
}
