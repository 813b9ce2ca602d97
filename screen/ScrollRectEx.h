#pragma once
#include <string>

#include "engine/EventSystem.h"
#include "engine/ScrollRect.h"

// A scroll view inside something else that drags (a page, another list): a drag across the
// view's scrolling direction goes to the ancestors instead, so the outer thing moves while the
// list stays put.
class ScrollRectEx : public engine::ScrollRect {
 public:
  // Builds the view the way ScrollRect::Create does, with this component on it.
  static ScrollRectEx* Create(engine::GameObject* parent, std::string name, engine::Vec2 localPosition,
                              engine::Vec2 windowSize);

  // The engine's list scrolls vertically only.
  static constexpr bool kHorizontal = false;
  static constexpr bool kVertical = true;

  // Whether a drag that begins with the movement `delta` belongs to the ancestors of a view that
  // scrolls in the given directions: a mostly sideways drag on a view that cannot scroll
  // sideways, or a mostly upright one on a view that cannot scroll upright. A drag exactly
  // diagonal stays with the view.
  static bool RouteToParent(bool horizontal, bool vertical, engine::Vec2 delta);

  void OnInitializePotentialDrag(const engine::PointerEvent& e) override;
  void OnBeginDrag(const engine::PointerEvent& e) override;
  void OnDrag(const engine::PointerEvent& e) override;
  void OnEndDrag(const engine::PointerEvent& e) override;

  bool routingToParent() const { return routeToParent; }

 private:
  // Every pointer handler on every ancestor, from the parent up to the root.
  void SendToParents(void (engine::PointerHandler::*method)(const engine::PointerEvent&),
                     const engine::PointerEvent& e);
  bool routeToParent = false;
};
