// Lifecycle of a game: creation, start, game over, reset, pause, and the board's bookkeeping.
#include "session/GameManager.h"

#include <utility>

#include "board/BaseTile.h"
#include "board/BoardManager.h"
#include "board/SaveTile.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "services/AdsManager.h"
#include "services/AudioManager.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"
#include "session/GameRecorder.h"
#include "session/StoreKeys.h"

namespace {
engine::Prefs& Store() { return engine::Prefs::Current(); }

void SetLabel(engine::Ref<engine::Text>& label, std::string_view text) {
  if (label) label->text(text);
}
}  // namespace

void GameManager::Awake() {
  // The generator as a fresh controller has it until the first game is prepared: seed 0, no draw.
  rules_.random().Seed(0);
  rules_.SetNextKind(rules::PieceKind::L);
  BoardManager::instance()->Init();
  Init();
  StartCoroutine(kRulesRoutineName, RunRules());
}

void GameManager::Init() {
  if (!dicTileLoaded) {
    dicTileLoaded = true;
    const std::pair<TileType, const char*> paths[] = {
        {TileType::LL, "Prefabs/Tile/TileLL"}, {TileType::L, "Prefabs/Tile/TileL"},
        {TileType::Square, "Prefabs/Tile/TileSquare"}, {TileType::T, "Prefabs/Tile/TileT"},
        {TileType::Z, "Prefabs/Tile/TileZ"}, {TileType::I, "Prefabs/Tile/TileI"},
        {TileType::ZZ, "Prefabs/Tile/TileZZ"}, {TileType::Save, "Prefabs/Tile/SaveTile"},
    };
    for (const auto& [type, path] : paths) {
      engine::Template t = engine::Resources::Load(path);
      if (!t) engine::Log::Error(std::string("Missing piece template ") + path);
      dicTile[type] = std::move(t);
    }
  }
  // Each setter's side effects (digits, speed) happen once at start.
  LevelSpeed(LevelSpeed());
  Level(Level());
  Score(HighScore());
  SkinID(SkinID());

  isGesture = Gesture() == 1;
  isQuickDown = QuickDown() == 1;

  std::string ranking = Store().GetString(GameConfig::RANKING_DATA_KEY_SAVE, "");
  auto stored = RankingData::FromJson(ranking);
  if (!stored && !ranking.empty()) {
    // Kept aside, not lost; the game goes on with an empty ranking.
    Store().SetString(store_keys::RankingDataDamaged.name, ranking);
    engine::Log::Error("The stored ranking could not be read; kept under RankingDataDamaged");
  }
  rankingData = stored ? std::move(*stored) : RankingData{};

  const std::string replays = Store().GetString(RankingReplays::kStoreKey, "");
  auto kept = RankingReplays::FromJson(replays);
  if (!kept && !replays.empty()) {
    Store().SetString(RankingReplays::kDamagedKey, replays);
    engine::Log::Error("The ranking's kept games could not be read; kept under RankingReplaysDamaged");
  }
  rankingReplays = kept ? std::move(*kept) : RankingReplays{};
  // A ranking written by a build that kept no games, or changed since, has no game for some rows.
  rankingReplays.KeepOnly(rankingData.players);
}

void GameManager::Start() {
  gameState = GameState::None;
  const bool saved = !Store().GetString(GameConfig::TABLE_DATA_KEY_SAVE, "").empty();
  // A saved challenge game keeps the player's own options aside until it ends.
  if (!saved || !HasSavedChallenge()) ForgetSavedChallenge();
  if (!saved) PrepareNextGame(NextGameSeedToPlay());
}

void GameManager::IsPause(bool value) {
  _isPause = value;
  if (GUIManager* gui = GUIManager::instance(); gui && gui->pause) gui->pause->SetActive(value);
  // One blink at a time: a second pause must not start a second toggler that cancels the first.
  StopCoroutine(kPauseBlinkName);
  if (value) StartCoroutine(kPauseBlinkName, PauseBlink());
}

engine::Routine GameManager::PauseBlink() {
  for (;;) {
    co_await engine::WaitForSecondsRealtime(0.5);
    if (GUIManager* gui = GUIManager::instance(); gui && gui->pause) gui->pause->SetActive(!gui->pause->activeSelf());
  }
}

void GameManager::IsSound(bool value) {
  _isSound = value;
  if (GUIManager* gui = GUIManager::instance(); gui && gui->sound) gui->sound->SetActive(!value);
  AudioManager* audio = AudioManager::instance();
  audio->BGMVolume(value ? 1.0f : 0.0f);
  audio->SFXVolume(value ? 1.0f : 0.0f);
}

bool GameManager::IsGameOver() const { return rules::TopRowTaken(tileFilled); }

void GameManager::Play() {
  if (!seedFresh) PrepareNextGame(NextGameSeedToPlay());
  TakeTicketForGame();
  seedFresh = false;
  BeginRecording();
  // The rules start the game: its pre-filled rows, its numbers, its first piece (shown below).
  FollowClock();
  ++rulesGame_;
  shown_.clear();
  rules_.NewGame(RulesSettings());
  ShowGroups();
  if (AutoLevelUp() == 1) {
    scoreToLevelUp = rules_.pointsToNextSpeed();
    curScoreLevelUp = rules_.pointsTowardNextSpeed();
    UpdateLevelUpPercent();  // "0%"
  }
  gameState = GameState::Playing;
  GUIManager* gui = GUIManager::instance();
  // A title animation still running would set Ready in the middle of this game.
  if (gui->effectShowMainView) gui->StopCoroutine(gui->effectShowMainView);
  gui->HideMainView();
  SetLabel(gui->scoreLabel, "SCORE");
  Score(0);
  ShowRules();
}

void GameManager::GameOver() {
  // One landing asks once per cell above the well, and a restore once for all of them: a game
  // ends once, with one sound, one vibration and one reset.
  if (!IsGameOver() || gameState == GameState::Gameover) return;
  Unfreeze();
  rules_.Stop();
  gameState = GameState::Gameover;
  if (Vibrate() == 1) engine::Device::Vibrate();
  AudioManager::instance()->PlaySFX(SFXType::GameOver);
  isGameOver = true;
  endedGame = true;
  const std::optional<GameReplay> replay = GameRecorder::Get().Finish(Score());
  RecordResult(true, replay ? &*replay : nullptr);
  ReportFinishedGame(replay);
  EndChallenge();
  StartCoroutine(kResetRoutineName, ResetRoutine());
}

void GameManager::Reset() {
  // A game the player stops is an end too: its score is shown like a topped-out one's.
  if (gameState == GameState::Playing || gameState == GameState::Pause) endedGame = true;
  GameRecorder::Get().Abandon();
  Unfreeze();
  gameState = GameState::Gameover;
  AudioManager::instance()->PlayBGM(BGMType::Reset);
  rules_.Stop();  // the piece in play, its landing, a level-up effect: nothing more comes of them
  RecordResult(false);
  EndChallenge();
  StartCoroutine(kResetRoutineName, ResetRoutine());
}

// The reset effect and the title animation after it wait in scaled time: a game that ends while
// frozen (a restored game, a pause under an interstitial) runs again first, or they never finish.
void GameManager::Unfreeze() {
  if (IsPause() || engine::Time::timeScale() == 0.f) {
    IsPause(false);
    engine::Time::timeScale(1.f);
  }
}

// What a game leaves behind is written the moment it ends, not when the effect is over: a quit, a
// kill or the background during the effect would otherwise lose it, and the next start would
// bring the ended game back from its last save.
void GameManager::RecordResult(bool toppedOut, const GameReplay* replay) {
  if (HighScore() < Score()) HighScore(Score());
  if (toppedOut) {
    std::string name = Store().GetString(GameConfig::NAME_KEY_SAVE, LeaderboardService::Current().DefaultUserName());
    if (AddPlayerToRanking(Player(name, Score()))) KeepRankingReplay(name, replay);
  }
  ResetTableDataSave();
  Store().Save();
}

engine::Routine GameManager::ResetRoutine() {
  engine::Ref<GameManager> self(this);
  // A reset supersedes whatever an earlier one left running: its effect, whose completion would
  // bring the idle screen up under this one, and its title animation, which would set Ready while
  // this effect runs and let a game start on a board about to be wiped.
  BoardManager::instance()->StopFullFillEffect();
  BoardManager::instance()->FillFullTileEffect(
      0.025f, [self] { if (self) self->OnResetFillFull(); },
      [self] { if (self) self->OnResetComplete(); });
  co_await engine::NextFrame();
}

void GameManager::OnResetFillFull() {
  RemoveAllTile();
  for (auto& column : tileFilled) column.fill(false);
  currentTile = nullptr;
}

// The result is already stored (RecordResult); what is left is the end of the game on the screen
// (its final score for a moment, after a game the player played), then the idle state.
void GameManager::OnResetComplete() {
  GUIManager* gui = GUIManager::instance();
  if (AutoLevelUp() == 1) SetLabel(gui->textLevelUp, "0%");
  const bool toppedOut = std::exchange(isGameOver, false);
  const bool ended = std::exchange(endedGame, false);
  engine::Ref<GameManager> self(this);
  gui->ShowGameEnd(ended, toppedOut, [self] {
    if (!self) return;
    GUIManager* gui = GUIManager::instance();
    SetLabel(gui->scoreLabel, "HI-SCORE");
    self->Score(self->HighScore());
    self->PrepareNextGame(self->NextGameSeedToPlay());
    gui->effectShowMainView = gui->StartCoroutine(gui->EffectShowMainView(0.125f, nullptr));
  });
}

void GameManager::Resume() {
  GameRecorder::Scope note(ReplayCommand::Resume);
  if (gameState != GameState::Pause) return;
  ApplyRules(rules::Command::Resume);
}

void GameManager::RemoveAllTile() {
  for (size_t i = tiles.size(); i-- > 0;) {
    if (BaseTile* t = tiles[i].get()) engine::DestroyImmediate(t->gameObject());
    tiles.erase(tiles.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (currentTile) {
    engine::DestroyImmediate(currentTile->gameObject());
    currentTile = nullptr;
  }
}

void GameManager::RemoveEmptyTile() {
  for (size_t i = tiles.size(); i-- > 0;) {
    BaseTile* t = tiles[i].get();
    if (t && t->gameObject()->childCount() > 0) continue;
    if (t) engine::Destroy(t->gameObject());
    tiles.erase(tiles.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void GameManager::DeleteRow(int RowIndex) {
  rules::DeleteRow(tileFilled, RowIndex);
  for (auto& ref : tiles) {
    BaseTile* t = ref.get();
    if (!t) continue;
    for (Location& cell : t->Cells())
      if (t->location.y + cell.y > RowIndex) cell.y -= 1;
  }
}
