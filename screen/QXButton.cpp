/*
 * Swaps the caption between two local positions, with z at 0.
 */
#include "screen/QXButton.h"

void QXButton::OnEnterButton() {
  if (text) text->localPosition({pressPos.x, pressPos.y, 0.f});
}

void QXButton::OnExitButton() {
  if (text) text->localPosition({normalPos.x, normalPos.y, 0.f});
}
