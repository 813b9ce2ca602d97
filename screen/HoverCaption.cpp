/*
 * Moves the caption between its two set places, both at depth zero.
 */
#include "screen/HoverCaption.h"

void HoverCaption::OnEnterButton() {
  if (text) text->localPosition({pressPos.x, pressPos.y, 0.f});
}

void HoverCaption::OnExitButton() {
  if (text) text->localPosition({normalPos.x, normalPos.y, 0.f});
}
