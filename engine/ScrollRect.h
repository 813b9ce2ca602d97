#pragma once
#include <string>

#include "engine/Drawable.h"
#include "engine/Ref.h"
#include "engine/Selectable.h"

namespace engine {

// A vertical list seen through a window: drag it (mouse or finger) or press Up/Down while it is
// focused to scroll. What lies outside the window is clipped.
//
// Make one with Create: the object carries the window, its child "Content" holds the rows
// (laid out downward from y = 0, the window's top edge) and its last child "ScrollEnd" ends the
// clip and draws the scroll bar over the rows. Add rows only under Content. Clips do not nest.
class ScrollRect : public Selectable {
 public:
  static ScrollRect* Create(GameObject* parent, std::string name, Vec2 localPosition, Vec2 windowSize);

  Ref<GameObject> content;
  float contentHeight = 0.f;  // world units; scrolling stops where the last row shows
  float scrollStep = 60.f;    // one key press

  float offset() const { return offset_; }  // how far the content is scrolled up
  void offset(float value);
  float maxOffset() const;

  void OnPointerDown(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool OnKey(int key) override;
  void Draw(const DrawContext& ctx) override;

  Color background{0.f, 0.f, 0.f, 0.f};

 private:
  friend class ScrollEnd;
  void Place();
  float offset_ = 0.f;
  float grabY_ = 0.f;
};

// The end of a ScrollRect's clip, and its scroll bar.
class ScrollEnd : public Drawable {
 public:
  void Draw(const DrawContext& ctx) override;
};

}  // namespace engine
