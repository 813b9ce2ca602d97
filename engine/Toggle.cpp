/*
 * Keeps an on/off value, its graphic and its group in step, and draws the value in one of several
 * looks. Clicks, keys and code all go through Set, which settles the value with the group first
 * and only then switches the graphic, asks for a redraw and runs the handler. The group in turn
 * calls Set on the other toggles to turn them off, so the two classes call each other.
 */
#include "engine/Toggle.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/InputEvent.h"
#include "engine/Redraw.h"

namespace engine {

ToggleGroup* Toggle::group() const { return group_.get(); }

void Toggle::group(ToggleGroup* value) {
  if (group_.get() == value) return;
  if (ToggleGroup* old = group_.get()) old->Unregister(this);
  group_ = value;
  if (value) {
    // Register appends, so ActiveToggle meets an older choice first and returns this toggle only
    // when no other is on.
    value->Register(this);
    // Joining a group that already has its choice: this one stands down quietly.
    if (isOn_ && !value->allowSwitchOff && value->ActiveToggle() != this && value->ActiveToggle()) {
      isOn_ = false;
      if (graphic) graphic->SetActive(false);
    }
  }
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

void Toggle::Set(bool value, bool notify) {
  bool was = isOn_;
  // Written before the group is told: as NotifyToggleOn turns the others off, each asks
  // AnyTogglesOn, finds this one on and so stays off.
  isOn_ = value;
  if (ToggleGroup* g = group_.get()) {
    if (isOn_) {
      g->NotifyToggleOn(this, notify);
    } else if (!g->allowSwitchOff && !g->AnyTogglesOn()) {
      isOn_ = true;  // a group without switch-off keeps one choice
    }
  }
  // Compared after the group has decided: a click on the chosen tab goes from true to false and
  // back to true, and ends here without redraw or handler.
  if (isOn_ == was) return;
  if (graphic) graphic->SetActive(isOn_);
  Redraw::Mark();
  if (notify && onValueChanged) {
    // The handler may destroy this toggle (closing its panel); it gets a copy to run.
    auto handler = onValueChanged;
    handler(isOn_);
  }
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (interactable && isActiveAndEnabled()) isOn(!isOn_);
}

bool Toggle::OnKey(int key) {
  if (!interactable || (key != Key::Space && key != Key::Return)) return false;
  isOn(!isOn_);
  return true;
}

void Toggle::Draw(const DrawContext& ctx) {
  RectF r = ScreenRect(ctx);
  const float line = std::max(1.f, Px(ctx, 3.f));
  Color ink = style.ink;
  if (!interactable) ink.a *= 0.4f;
  switch (look) {
    case Look::Switch: {
      // Two halves, the chosen one lit: legible at a glance, like a printed LCD legend.
      RectF off{r.x, r.y, r.w * 0.5f, r.h}, on{r.x + r.w * 0.5f, r.y, r.w * 0.5f, r.h};
      ctx.graphics.FillRect(r, style.paper);
      ctx.graphics.FillRect(isOn_ ? on : off, ink);
      ctx.graphics.DrawRect(r, ink, line);
      float cy = r.y + r.h * 0.5f;
      float text = size.y * 0.46f;
      DrawCaption(ctx, offText, off.x + off.w * 0.5f, cy, text, isOn_ ? style.faint : style.paper, Align::Center,
                  &offFont, off.w * 0.86f);
      DrawCaption(ctx, onText, on.x + on.w * 0.5f, cy, text, isOn_ ? style.paper : style.faint, Align::Center, &onFont,
                  on.w * 0.86f);
      break;
    }
    case Look::Check: {
      ctx.graphics.DrawRect(r, ink, line);
      // A quarter of the width on all four sides: a 40 by 40 box gets a 20 by 20 block.
      float inset = r.w * 0.25f;
      ctx.graphics.FillRect({r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset}, isOn_ ? ink : style.faint);
      break;
    }
    case Look::Tab:
      ctx.graphics.FillRect(r, style.paper);
      ctx.graphics.DrawRect(r, ink, line);
      break;
    case Look::Frame: {
      float w = isOn_ ? std::max(2.f, Px(ctx, 6.f)) : std::max(1.f, Px(ctx, 2.f));
      ctx.graphics.DrawRect(r, isOn_ ? ink : style.faint, w);
      break;
    }
    case Look::None: break;
  }
}

bool ToggleGroup::AnyTogglesOn() const { return ActiveToggle() != nullptr; }

Toggle* ToggleGroup::ActiveToggle() const {
  for (const auto& t : toggles_)
    if (t && t->isOn_) return t.get();
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  bool keep = allowSwitchOff;
  // Lifted for the loop; otherwise the last toggle that is on would find no other on and Set would
  // put it back.
  allowSwitchOff = true;
  // Copies: a handler may change the group.
  std::vector<Ref<Toggle>> list = toggles_;
  for (auto& t : list)
    if (t) t->Set(false, notify);
  allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
  std::vector<Ref<Toggle>> list = toggles_;
  for (auto& t : list)
    if (t && t.get() != on && t->isOn_) t->Set(false, notify);
}

void ToggleGroup::Register(Toggle* t) {
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  // Also drops entries whose Ref is empty.
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [t](const Ref<Toggle>& r) { return !r || r == t; }),
                 toggles_.end());
}

}  // namespace engine
