#pragma once
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/EventSystem.h"

// The touch area over the board: a tap rotates; with gestures on, sideways strokes step the piece
// and a downward stroke drops it.
class TouchController : public engine::Component, public engine::PointerHandler {
 public:
  std::vector<engine::GameObject*> results;  // reused raycast buffer
  float size = 25.0f;                        // horizontal stroke step, screen pixels
  bool isPress = false;
  engine::Vec3 pressPos{};
  bool press = false;
  bool isClick = true;
  bool isDetect = false;

  void OnPress(bool value);
  void OnDrag();

  void Start() override;
  void Update() override;

  void OnPointerDown(const engine::PointerEvent&) override { OnPress(true); }
  void OnPointerUp(const engine::PointerEvent&) override { OnPress(false); }
  void OnDrag(const engine::PointerEvent&) override { OnDrag(); }

 private:
  void MoveRight();
  void MoveLeft();
  void MoveDown();
  engine::Vec3 PointerPosition() const;  // pixels, y up
};
