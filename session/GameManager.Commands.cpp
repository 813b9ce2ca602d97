// What each console button does, by game state.
#include "board/BaseTile.h"
#include "board/BoardManager.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "services/AdsManager.h"
#include "services/AudioManager.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"

namespace {
void PlayButtonSound() { AudioManager::instance()->PlaySFX(SFXType::Button); }
}  // namespace

// The handlers dereference currentTile right after this test, so the null check here is what
// protects them.
bool GameManager::CanMovePiece() const {
  return gameState == GameState::Playing && rules_.TakesPieceCommands() && currentTile;
}

// Pause is left out on purpose of the test: while paused, the arrows neither change the start
// options nor reach the piece.
bool GameManager::OutsidePlay() const {
  return gameState == GameState::None || gameState == GameState::Ready || gameState == GameState::Gameover;
}

void GameManager::OnLeftButtonDown() {
  // The note lives until the handler returns, so it spans the whole command, and it is opened
  // before the state is looked at.
  GameRecorder::Scope note(ReplayCommand::LeftDown);
  if (OutsidePlay()) {
    PlayButtonSound();
    // Speeds run from 1 to MAX_SPEED_LEVEL and wrap: 3 goes to 2, and 1 goes to the maximum.
    LevelSpeed(LevelSpeed() < 2 ? GameConfig::MAX_SPEED_LEVEL : LevelSpeed() - 1);
  } else if (CanMovePiece()) {
    currentTile->MoveLeft();
  }
}

void GameManager::OnLeftButtonUp() {
  GameRecorder::Scope note(ReplayCommand::LeftUp);
  // A release is passed on under the same condition as a press, so one that comes during a pause
  // does not reach the piece.
  if (CanMovePiece()) currentTile->StopMoveLeft();
}

void GameManager::OnRightButtonDown() {
  GameRecorder::Scope note(ReplayCommand::RightDown);
  if (OutsidePlay()) {
    PlayButtonSound();
    LevelSpeed(LevelSpeed() < GameConfig::MAX_SPEED_LEVEL ? LevelSpeed() + 1 : 1);
  } else if (CanMovePiece()) {
    currentTile->MoveRight();
  }
}

void GameManager::OnRightButtonUp() {
  GameRecorder::Scope note(ReplayCommand::RightUp);
  if (CanMovePiece()) currentTile->StopMoveRight();
}

void GameManager::OnDownButtonDown() {
  GameRecorder::Scope note(ReplayCommand::DownDown);
  if (OutsidePlay()) {
    PlayButtonSound();
    // Levels start at 0, not at 1 as speeds do, so stepping down from 0 wraps to MAX_LEVEL.
    Level(Level() <= 0 ? GameConfig::MAX_LEVEL : Level() - 1);
  } else if (CanMovePiece()) {
    currentTile->MoveDown();
  }
}

void GameManager::OnDownButtonUp() {
  GameRecorder::Scope note(ReplayCommand::DownUp);
  if (CanMovePiece()) currentTile->StopMoveDown();
}

void GameManager::OnUpButtonDown() {
  GameRecorder::Scope note(ReplayCommand::UpDown);
  if (OutsidePlay()) {
    PlayButtonSound();
    Level(Level() < GameConfig::MAX_LEVEL ? Level() + 1 : 0);
  } else if (CanMovePiece() && isQuickDown) {
    // With quick down off, the press only shows a hint and leaves the piece where it is.
    currentTile->FastMoveDown();
    GUIManager::instance()->Shake();
  } else if (CanMovePiece()) {
    GUIManager::instance()->HintQuickDropOff();
  }
}

// Shared by the rotate and pause buttons and by the challenge start. It does not check the state
// itself, so callers must make sure that no game is running.
void GameManager::StartFromIdle() {
  AudioManager::instance()->PlayBGM(BGMType::Start);
  if (gameState == GameState::None) BoardManager::instance()->StopFullFillEffect();
  Play();
}

void GameManager::OnRotateButtonClick() {
  GameRecorder::Scope note(ReplayCommand::Rotate);
  switch (gameState) {
    case GameState::Playing:
      // The sound below plays for each press in a running game, even when the piece cannot take
      // the turn.
      if (CanMovePiece()) currentTile->Rotate();
      AudioManager::instance()->PlaySFX(SFXType::Rotate);
      break;
    case GameState::Ready:
    case GameState::None: StartFromIdle(); break;
    default: break;
  }
}

void GameManager::OnPauseRestartButtonClick() {
  GameRecorder::Scope note(ReplayCommand::PauseRestart);
  switch (gameState) {
    case GameState::Ready:
    case GameState::None: StartFromIdle(); break;
    case GameState::Playing:
    // One command serves both states, so the rules decide whether it pauses or resumes.
    case GameState::Pause: ApplyRules(rules::Command::PauseRestart); break;
    default: break;
  }
}

void GameManager::OnResetButtonClick() {
  PlayButtonSound();
  switch (gameState) {
    case GameState::Pause:
      // A paused game stays frozen under the interstitial; the reset unfreezes it when it comes.
    case GameState::Playing:
      // A game without points is reset at once, with no ad in between.
      if (Score() < 1) {
        Reset();
      } else {
        // The callback can run after this handler has returned, so it holds a Ref and tests it
        // instead of capturing a bare this.
        engine::Ref<GameManager> self(this);
        // The game goes on under an ad that waits for its close; if it has ended meanwhile, that
        // end stands and is not reset a second time.
        auto reset = [self] {
          if (self && (self->gameState == GameState::Playing || self->gameState == GameState::Pause)) self->Reset();
        };
        // The same callback fills both parameters, so the reset follows whichever of them is
        // called.
        AdsManager::instance()->ShowInterstitial(reset, reset);
      }
      break;
    case GameState::Ready:
      PlayButtonSound();
      Level(0);
      LevelSpeed(1);
      break;
    default: break;
  }
}

void GameManager::OnSoundButtonClick() { IsSound(!IsSound()); }

void GameManager::ShowAdsAndPlay() {
  // Only the first call asks for an ad. The flag is set before the ad is shown, so a second call
  // made meanwhile starts playing directly.
  if (isShowAdsAndPlay) {
    Play();
    return;
  }
  isShowAdsAndPlay = true;
  engine::Ref<GameManager> self(this);
  auto play = [self] {
    if (self) self->Play();
  };
  AdsManager::instance()->ShowInterstitial(play, play);
}

void GameManager::OnOptionsButtonClick() {
  GameRecorder::Scope note(ReplayCommand::Options);
  TakeScreenShot();
  // Only a running game tells the rules; in the other states the button just toggles the panel.
  if (gameState == GameState::Playing) ApplyRules(rules::Command::Options);
  GUIManager* gui = GUIManager::instance();
  // Leaving the idle screen this way also ends its music and board effect before the main view
  // comes in.
  if (gameState == GameState::None) {
    AudioManager::instance()->StopBGM();
    BoardManager::instance()->StopFullFillEffect();
    gui->EffectShowMainView(nullptr);
  }
  if (gui->option) gui->option->SetActive(!gui->option->activeSelf());
}
