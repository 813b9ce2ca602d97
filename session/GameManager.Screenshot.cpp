// The picture attached to a shared high score: the game screen with a share card drawn over it.
#include "engine/Camera.h"
#include "engine/Screen.h"
#include "session/GameManager.h"

void GameManager::TakeScreenShot() {
  // The picture shows the high score, never the game in progress; the swap lasts only this call.
  bool playing = gameState == GameState::Playing;
  int score = Score();
  if (playing) Score(HighScore());
  renderTexture = engine::RenderTexture::Create(engine::Screen::width(), engine::Screen::height());
  if (gameCamera) {
    gameCamera->targetTexture = renderTexture;
    gameCamera->Render();
  }
  engine::RenderTexture::active(renderTexture);
  if (captureCamera) captureCamera->targetTexture = nullptr;
  if (gameCamera) gameCamera->targetTexture = nullptr;
  if (playing) Score(score);
}

void GameManager::TakeScreenShareOptimize() {
  if (!captureCamera) return;
  engine::GameObject* card = captureCamera->gameObject();
  card->SetActive(true);
  captureCamera->targetTexture = renderTexture;
  captureCamera->Render();
  engine::RenderTexture::active(renderTexture);
  captureCamera->targetTexture = nullptr;
  card->SetActive(false);
}

const engine::Texture2D& GameManager::ShareTexture() {
  if (_shareTexture) return *_shareTexture;
  TakeScreenShareOptimize();
  engine::Texture2D picture;
  picture.ReadPixels();
  _shareTexture = std::move(picture);
  engine::RenderTexture::active(nullptr);
  return *_shareTexture;
}
