/*
 * Moves the first child between two places as pointer events arrive; press remembers the hold, so
 * enter and exit do nothing without one.
 */
#include "screen/QuilloxButton.h"

#include "engine/GameObject.h"

void QuilloxButton::MoveFace(const engine::Vec3& to) {
  engine::GameObject* o = gameObject();
  if (o && o->childCount() > 0) o->GetChild(0)->localPosition(to);
}

void QuilloxButton::OnPressButton() {
  press = true;
  MoveFace(pressPosition);
}

void QuilloxButton::OnUpButton() {
  press = false;
  MoveFace(normalPosition);
}

void QuilloxButton::OnEnterButton() {
  if (press) MoveFace(pressPosition);
}

void QuilloxButton::OnExitButton() {
  if (press) MoveFace(normalPosition);
}
