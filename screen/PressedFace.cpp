/*
 * Moves the button's first child between two places; the press flag outlasts a slide off the
 * button, so sliding back on sinks the face again until release.
 */
#include "screen/PressedFace.h"

#include "engine/GameObject.h"

void PressedFace::MoveFace(const engine::Vec3& to) {
  engine::GameObject* o = gameObject();
  if (o && o->childCount() > 0) o->GetChild(0)->localPosition(to);
}

void PressedFace::OnPressButton() {
  press = true;
  MoveFace(pressPosition);
}

void PressedFace::OnUpButton() {
  press = false;
  MoveFace(normalPosition);
}

void PressedFace::OnEnterButton() {
  if (press) MoveFace(pressPosition);
}

void PressedFace::OnExitButton() {
  if (press) MoveFace(normalPosition);
}
