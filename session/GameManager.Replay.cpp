// The game's own generator and its replay: seeded before each game, recorded while it runs,
// handed on when it ends in game over.
#include "engine/Log.h"
#include "engine/Random.h"
#include "screen/NamePrompt.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"

uint64_t GameManager::NextGameSeedToPlay() {
  // A kept ticket's seed, so the game counts on the leaderboard; without one any seed will do.
  if (auto ticket = LeaderboardService::Current().PeekTicket()) {
    nextTicket = ticket->id;
    return ticket->seed;
  }
  nextTicket.clear();
  return engine::Random::NewSeed();
}

void GameManager::TakeTicketForGame() {
  LeaderboardService& board = LeaderboardService::Current();
  if (challenge.Armed()) {
    // The challenge's own ticket: its seed is prepared already, and the pool's stays for later.
    gameTicket = challenge.Ticket().id;
    nextTicket.clear();
    unranked = false;
    onTicket = true;
    return;
  }
  // An ordinary game: the last challenge's race is over on the screen too.
  challenge.Forget();
  // Tickets fetched since the idle screen came: the game is played on one of them.
  if (nextTicket.empty() && board.PeekTicket()) PrepareNextGame(NextGameSeedToPlay());
  gameTicket = board.TakeTicket(nextTicket) ? nextTicket : std::string();
  nextTicket.clear();
  unranked = board.IsSignedIn() && gameTicket.empty();
  onTicket = !gameTicket.empty();
  if (unranked) engine::Log::Info("This game has no leaderboard ticket: it stays in the local ranking only");
}

bool GameManager::PlayedUnranked() const {
  // A spoiled game keeps its ticket unspent; the recorder forgets the spoil only at the next game.
  return unranked || (onTicket && GameRecorder::Get().spoiled());
}

void GameManager::PrepareNextGame(uint64_t seed) {
  gameSeed = seed;
  seedFresh = true;
  rules_.Reseed(seed);
  DrawPreview(NextTileType());
}

void GameManager::BeginRecording() {
  // What the game reads of each option: the switches are on only at 1.
  ReplaySettings settings;
  settings.level = Level();
  settings.levelSpeed = LevelSpeed();
  settings.autoLevelUp = AutoLevelUp() == 1;
  settings.quickDown = QuickDown() == 1;
  settings.gesture = Gesture() == 1;
  GameRecorder::Get().Begin(gameSeed, settings);
  if (settings.level < 0 || settings.level > GameConfig::MAX_LEVEL) GameRecorder::Get().Spoil("the start level is out of range");
}

void GameManager::ReportFinishedGame(const std::optional<GameReplay>& replay) {
  if (!replay) return;
  // Only a game played on its ticket can be ranked; the others are the local ranking's.
  if (!gameTicket.empty())
    LeaderboardService::Current().ReportGame(Base64Encode(EncodeReplay(*replay)), replay->score, gameTicket);
  gameTicket.clear();
  // Nobody signed in yet: the name box is offered once the idle screen is back.
  if (NamePrompt* prompt = NamePrompt::instance()) prompt->GameReported();
}
