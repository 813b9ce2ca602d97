/*
 * Moves a tall content object behind a fixed window and draws the bar that shows the position.
 * Drags and keys both go through offset(), which clamps the value, stores it and has Place() shift
 * the content and ask for a redraw. While drawing, ScrollRect sets the clip and ScrollEnd clears
 * it, so the rows have to be drawn between the two.
 */
#include "engine/ScrollRect.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/InputEvent.h"
#include "engine/Redraw.h"

namespace engine {

ScrollRect* ScrollRect::Create(GameObject* parent, std::string name, Vec2 localPosition, Vec2 windowSize) {
  GameObject* o = parent->CreateChild(std::move(name));
  o->localPosition({localPosition.x, localPosition.y, 0.f});
  auto* scroll = o->AddComponent<ScrollRect>();
  scroll->size = windowSize;
  scroll->content = o->CreateChild("Content");
  // Place needs both size and content, so it runs only after they are set.
  scroll->Place();
  o->CreateChild("ScrollEnd")->AddComponent<ScrollEnd>();
  return scroll;
}

float ScrollRect::maxOffset() const { return std::max(0.f, contentHeight - size.y); }

void ScrollRect::offset(float value) {
  // With contentHeight 1000 and a window 400 high, the offset stays within 0 and 600.
  value = std::clamp(value, 0.f, maxOffset());
  if (value == offset_) return;
  offset_ = value;
  Place();
}

void ScrollRect::Place() {
  if (!content) return;
  Vec3 p = content->localPosition();
  // Half the height lifts the content's origin from the window's centre to its top edge; a height
  // of 400 and an offset of 50 give y = 250.
  content->localPosition({p.x, size.y * 0.5f + offset_, p.z});
  Redraw::Mark();
}

void ScrollRect::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  grabY_ = e.world.y;
}

// The rows follow the finger from where it pressed, the threshold's worth of movement included.
void ScrollRect::OnBeginDrag(const PointerEvent&) {}

void ScrollRect::OnDrag(const PointerEvent& e) {
  if (!interactable) return;
  // The rows follow the finger: dragging up shows what lies below.
  float scale = gameObject()->lossyScale().y;
  // Pointer movement is in world units and the offset in local ones, so a scale of 2 halves the
  // step; a zero scale must not divide.
  float dy = (e.world.y - grabY_) / (scale != 0.f ? scale : 1.f);
  // Moving the grab point even when the offset is clamped lets a drag that turns back at an end
  // scroll at once.
  grabY_ = e.world.y;
  offset(offset_ + dy);
}

bool ScrollRect::OnKey(int key) {
  if (!interactable) return false;
  if (key == Key::Down) {
    offset(offset_ + scrollStep);
    return true;
  }
  if (key == Key::Up) {
    offset(offset_ - scrollStep);
    return true;
  }
  return false;
}

void ScrollRect::Draw(const DrawContext& ctx) {
  RectF r = ScreenRect(ctx);
  if (background.a > 0.f) ctx.graphics.FillRect(r, background);
  ctx.graphics.SetClip(&r);
}

void ScrollEnd::Draw(const DrawContext& ctx) {
  ctx.graphics.SetClip(nullptr);
  GameObject* parent = gameObject()->parent();
  auto* scroll = parent ? parent->GetComponent<ScrollRect>() : nullptr;
  // Past this test the content is taller than the window, which keeps both divisions below away
  // from zero.
  if (!scroll || scroll->maxOffset() <= 0.f) return;
  RectF r = scroll->ScreenRect(ctx);
  // A thin bar on the right edge: its length is the part shown, its place the part scrolled.
  float barW = std::max(3.f, 8.f * ctx.view.scale);
  float shown = scroll->size.y / scroll->contentHeight;
  // The bar never gets shorter than twice its width, so a very long list still shows a visible
  // one.
  float h = std::max(barW * 2.f, r.h * shown);
  float y = r.y + (r.h - h) * (scroll->offset_ / scroll->maxOffset());
  ctx.graphics.FillRect({r.x + r.w - barW, r.y, barW, r.h}, scroll->style.faint);
  ctx.graphics.FillRect({r.x + r.w - barW, y, barW, h}, scroll->style.ink);
}

}  // namespace engine
