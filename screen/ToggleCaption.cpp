/*
 * Moves a caption whenever its toggle changes, by wrapping the handler already there; listening
 * alone places nothing, so the caption stays put until the first change.
 */
#include "screen/ToggleCaption.h"

#include <utility>

void ToggleCaption::Listen() {
  if (!toggle || listening_) return;
  listening_ = true;
  auto previous = std::move(toggle->onValueChanged);
  engine::Ref<ToggleCaption> self(this);
  toggle->onValueChanged = [previous = std::move(previous), self](bool on) {
    if (previous) previous(on);
    if (self) self->OnValueChange();
  };
}

void ToggleCaption::OnValueChange() {
  if (!toggle || !text) return;
  const engine::Vec2& p = toggle->isOn() ? pressPos : normalPos;
  text->localPosition({p.x, p.y, 0.f});
}
