// The day's challenge: one game on the day's seed and options, sent with its own ticket, raced
// against the day's leader; the player's own options are put back as it ends.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"

namespace {
// The player's own options while a challenge game is played with the day's, so that a game that
// quits in the middle of it gives them back at the next start: "level speed autoLevelUp quickDown".
constexpr const char* kOptionsKeptByChallenge = "ChallengeKeptOptions";
// A challenge game saved with the game (the saved game's own text keeps its shape): its day,
// seed, ticket and options, and the frame it was saved at, so the next start races on.
constexpr const char* kSavedChallenge = "ChallengeSavedGame";

struct SavedChallenge {
  DailyChallenge day;
  std::string ticket;
  unsigned long long frame = 0;
};

std::optional<SavedChallenge> ReadSavedChallenge(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto j = nlohmann::json::parse(text, nullptr, false);
  auto reject = [](const char* why) {
    engine::Log::Error(std::string("The challenge saved with the game could not be read (") + why +
                       "): it goes on as an ordinary game");
    return std::nullopt;
  };
  if (!j.is_object()) return reject("not a JSON object");
  for (const char* key : {"day", "seed", "ticket"})
    if (!j.contains(key) || !j[key].is_string() || j[key].get_ref<const std::string&>().empty() ||
        j[key].get_ref<const std::string&>().size() > 64)
      return reject("a text field is missing");
  for (const char* key : {"level", "speed", "autoLevelUp", "quickDown", "frame"})
    if (!j.contains(key) || !j[key].is_number_unsigned()) return reject("a number field is missing");
  SavedChallenge s;
  s.day.day = j["day"].get<std::string>();
  const std::string& seed = j["seed"].get_ref<const std::string&>();
  const auto parsed = std::from_chars(seed.data(), seed.data() + seed.size(), s.day.seed);
  if (parsed.ec != std::errc() || parsed.ptr != seed.data() + seed.size()) return reject("the seed is not a number");
  s.day.level =
      static_cast<int>(std::min<unsigned long long>(j["level"].get<unsigned long long>(), GameConfig::MAX_LEVEL));
  s.day.speed = static_cast<int>(
      std::clamp<unsigned long long>(j["speed"].get<unsigned long long>(), 1, GameConfig::MAX_SPEED_LEVEL));
  s.day.autoLevelUp = j["autoLevelUp"].get<unsigned long long>() == 1;
  s.day.quickDown = j["quickDown"].get<unsigned long long>() == 1;
  s.ticket = j["ticket"].get<std::string>();
  s.frame = j["frame"].get<unsigned long long>();
  return s;
}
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
  if (GameRecorder::Get().recording()) {
    challenge.Follow(GameRecorder::Get().frame(), Score());
  } else if (followingRestored) {
    // Counted on from the frame it was saved at, by the frames it is played.
    challenge.Follow(++restoredFrame, Score());
  }
}

void GameManager::SaveChallengeBeside() {
  engine::Prefs& store = engine::Prefs::Current();
  if (!challenge.Armed()) {
    store.DeleteKey(kSavedChallenge);
    return;
  }
  const DailyChallenge& day = challenge.Challenge();
  nlohmann::ordered_json j;
  j["day"] = day.day;
  j["seed"] = std::to_string(day.seed);
  j["ticket"] = challenge.Ticket().id;
  const ChallengeOptions o = challenge.Options();
  j["level"] = std::max(o.level, 0);
  j["speed"] = std::max(o.speed, 1);
  j["autoLevelUp"] = o.autoLevelUp;
  j["quickDown"] = o.quickDown;
  j["frame"] =
      GameRecorder::Get().recording() ? static_cast<unsigned long long>(GameRecorder::Get().frame()) : restoredFrame;
  store.SetString(kSavedChallenge, j.dump());
}

bool GameManager::HasSavedChallenge() const { return !engine::Prefs::Current().GetString(kSavedChallenge, "").empty(); }

void GameManager::ForgetSavedChallenge() {
  PutBackOptionsAChallengeKept();
  engine::Prefs::Current().DeleteKey(kSavedChallenge);
}

// A challenge game restored at start: raced on against its day's ghost with the day's options,
// which stay until it ends. It cannot be sent (a restored game has no replay from its start), so
// it stays in the local ranking; its ticket is left to expire.
void GameManager::GoOnWithSavedChallenge() {
  engine::Prefs& store = engine::Prefs::Current();
  // Kept until the game ends: a start that quits again before playing it on finds it still.
  std::optional<SavedChallenge> saved = ReadSavedChallenge(store.GetString(kSavedChallenge, ""));
  if (!saved) {
    ForgetSavedChallenge();
    return;
  }
  ChallengeOptions own{Level(), LevelSpeed(), AutoLevelUp(), QuickDown()};
  const std::string kept = store.GetString(kOptionsKeptByChallenge, "");
  if (std::sscanf(kept.c_str(), "%d %d %d %d", &own.level, &own.speed, &own.autoLevelUp, &own.quickDown) != 4)
    engine::Log::Error("The options kept aside by a challenge could not be read: '" + kept + "'; the stored ones stay");
  own.level = std::clamp(own.level, 0, GameConfig::MAX_LEVEL);
  own.speed = std::clamp(own.speed, 1, GameConfig::MAX_SPEED_LEVEL);
  own.autoLevelUp = own.autoLevelUp == 1 ? 1 : 0;
  own.quickDown = own.quickDown == 1 ? 1 : 0;
  challenge.Arm(saved->day, {saved->ticket, saved->day.seed}, own);
  followingRestored = true;
  restoredFrame = saved->frame;
  engine::Log::Info("The day's challenge " + saved->day.day +
                    " goes on from the saved game: raced again, kept in the local ranking only");
  // Only that day's leader is its ghost: once the day is over the server has another day's.
  const std::string ticket = saved->ticket, dayName = saved->day.day;
  LeaderboardService::Current().ReadGhost([ticket, dayName](bool ok, const ChallengeGhost& ghost) {
    GameManager* g = GameManager::IsInstanceValid() ? GameManager::instance() : nullptr;
    if (!ok || !g || !g->Challenge().Armed() || g->Challenge().Ticket().id != ticket) return;
    if (ghost.day != dayName) {
      engine::Log::Info("The saved challenge's day " + dayName + " is over: no ghost to race");
      return;
    }
    g->ChallengeGhostRead(ghost);
  });
}

void GameManager::EndChallenge() {
  followingRestored = false;
  std::optional<ChallengeOptions> own = challenge.Finish();
  if (!own) return;
  engine::Prefs::Current().DeleteKey(kSavedChallenge);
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
