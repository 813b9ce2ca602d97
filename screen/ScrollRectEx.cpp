/*
 * Decides at the start of a drag whether the list or its ancestors get it, and sends the rest of
 * that drag the same way. OnBeginDrag sets routeToParent, OnDrag follows it and OnEndDrag clears
 * it. The initial press event goes to both sides, since no direction is known yet.
 */
#include "screen/ScrollRectEx.h"

#include <cmath>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Ref.h"

ScrollRectEx* ScrollRectEx::Create(engine::GameObject* parent, std::string name, engine::Vec2 localPosition,
                                   engine::Vec2 windowSize) {
  engine::GameObject* o = parent->CreateChild(std::move(name));
  o->localPosition({localPosition.x, localPosition.y, 0.f});
  auto* scroll = o->AddComponent<ScrollRectEx>();
  scroll->size = windowSize;
  scroll->content = o->CreateChild("Content");
  // Rows start at the window's top edge, not scrolled.
  scroll->content->localPosition({0.f, windowSize.y * 0.5f, 0.f});
  o->CreateChild("ScrollEnd")->AddComponent<engine::ScrollEnd>();
  return scroll;
}

bool ScrollRectEx::RouteToParent(bool horizontal, bool vertical, engine::Vec2 delta) {
  // With kHorizontal false and kVertical true, a delta of (12, 5) gives true and (5, 12) gives
  // false.
  const float dx = std::fabs(delta.x), dy = std::fabs(delta.y);
  return (!horizontal && dx > dy) || (!vertical && dx < dy);
}

void ScrollRectEx::SendToParents(void (engine::PointerHandler::*method)(const engine::PointerEvent&),
                                 const engine::PointerEvent& e) {
  // A handler may destroy this view, so the loop stops once self is empty.
  engine::Ref<ScrollRectEx> self(this);
  for (engine::GameObject* o = gameObject()->parent(); o && self; o = o->parent())
    engine::SendPointer(o, method, e);
}

void ScrollRectEx::OnInitializePotentialDrag(const engine::PointerEvent& e) {
  engine::Ref<ScrollRectEx> self(this);
  SendToParents(&engine::PointerHandler::OnInitializePotentialDrag, e);
  if (self) ScrollRect::OnInitializePotentialDrag(e);
}

void ScrollRectEx::OnBeginDrag(const engine::PointerEvent& e) {
  routeToParent = RouteToParent(kHorizontal, kVertical, e.delta);
  if (routeToParent) SendToParents(&engine::PointerHandler::OnBeginDrag, e);
  else ScrollRect::OnBeginDrag(e);
}

void ScrollRectEx::OnDrag(const engine::PointerEvent& e) {
  if (routeToParent) SendToParents(&engine::PointerHandler::OnDrag, e);
  else ScrollRect::OnDrag(e);
}

void ScrollRectEx::OnEndDrag(const engine::PointerEvent& e) {
  engine::Ref<ScrollRectEx> self(this);
  if (routeToParent) SendToParents(&engine::PointerHandler::OnEndDrag, e);
  else ScrollRect::OnEndDrag(e);
  // Cleared only after delivery, which still needs the flag, and not touched if a handler
  // destroyed the view.
  if (self) routeToParent = false;
}
