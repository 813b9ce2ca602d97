/*
 * Turns touches into the GameManager's button calls. The pointer handlers only record state,
 * except that a release without a drag rotates at once. Update reads that state each frame,
 * measures the stroke from pressPos and calls a Move method, which sets pressPos anew so that the
 * next step is measured from there.
 */
#include "session/TouchController.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "session/GameManager.h"

namespace {
bool Playing() { return GameManager::instance()->gameState == GameState::Playing; }
}  // namespace

void TouchController::Start() {
  results.reserve(16);
  // The step grows with the screen height: 25 stays 25 at 1280 pixels and becomes 50 at 2560.
  size = size * (static_cast<float>(engine::Screen::height()) / 1280.f);
}

engine::Vec3 TouchController::PointerPosition() const {
  engine::EventSystem* events = engine::EventSystem::Current();
  if (!events) return {};
  engine::Vec2 p = events->pointer();
  // Flips y so that a downward stroke gives the negative dy Update tests for.
  return {p.x, static_cast<float>(engine::Screen::height()) - p.y, 0.f};
}

void TouchController::OnPress(bool value) {
  isPress = value;
  if (value) {
    isClick = true;
    return;
  }
  press = false;
  if (isClick && Playing()) GameManager::instance()->OnRotateButtonClick();
}

void TouchController::OnDrag() { isClick = false; }

void TouchController::Update() {
  if (!Playing() || !GameManager::instance()->isGesture) return;
  if (isPress && !press) {
    pressPos = PointerPosition();
    press = true;
  }
  if (!isPress && !press) return;
  engine::EventSystem* events = engine::EventSystem::Current();
  if (!events) return;
  engine::Vec2 screen = events->pointer();
  events->Raycast(screen.x, screen.y, results);
  isDetect = false;
  for (engine::GameObject* o : results)
    if (o->name() == gameObject()->name()) isDetect = true;
  if (!isDetect) return;
  engine::Vec3 now = PointerPosition();
  float dx = now.x - pressPos.x;
  // With size 25 and a press at x 300, the pointer at 326 steps once and 326 becomes the new
  // start.
  if (dx > size) {
    MoveRight();
    return;
  }
  if (dx < -size) {
    MoveLeft();
    return;
  }
  float dy = now.y - pressPos.y;
  if (dy < -120.f) MoveDown();
}

void TouchController::MoveRight() {
  if (!Playing()) return;
  GameManager::instance()->OnRightButtonDown();
  GameManager::instance()->OnRightButtonUp();
  pressPos = PointerPosition();
}

void TouchController::MoveLeft() {
  if (!Playing()) return;
  GameManager::instance()->OnLeftButtonDown();
  GameManager::instance()->OnLeftButtonUp();
  pressPos = PointerPosition();
}

void TouchController::MoveDown() {
  if (!Playing()) return;
  GameManager::instance()->OnUpButtonDown();
  pressPos = PointerPosition();
  // Clearing both flags ends the stroke, so the same touch does nothing more in Update until a new
  // press.
  press = false;
  isPress = false;
}
