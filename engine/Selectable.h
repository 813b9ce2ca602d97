#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Ref.h"

namespace engine {

// The look every widget draws with; content gives one to all widgets of a panel.
struct WidgetStyle {
  Color ink = FromRGBA8(0x17, 0x1C, 0x14);     // lines, knobs, lit text
  Color paper = FromRGBA8(0x9E, 0xAD, 0x86);   // fills behind the ink
  Color faint{0.f, 0.f, 0.f, 0.16f};           // unlit positions and tracks
  Color focus = FromRGBA8(0xF4, 0xC8, 0x40);   // the keyboard focus ring
  std::string fontPath;                        // captions inside widgets ("ON", the hex text)
  float fontSize = 22.f;                       // world units
};

// A widget that takes the keyboard focus: a press on it focuses it, Tab moves the focus (see
// KeyboardNavigation) and the focused widget gets the keys and typed text.
class Selectable : public Drawable, public PointerHandler {
 public:
  Selectable() { raycastTarget = true; }

  bool interactable = true;
  WidgetStyle style;

  bool IsFocused() const;
  // Focus follows this object; `visible` draws the ring (focus moved by the keyboard).
  static void SetFocus(GameObject* object, bool visible);
  static GameObject* FocusedObject();
  static bool FocusVisible();

  // A key pressed while focused; true when the widget used it.
  virtual bool OnKey(int /*key*/) { return false; }
  // Text typed while focused (UTF-8).
  virtual void OnText(std::string_view /*utf8*/) {}

  void OnPointerDown(const PointerEvent&) override;
  void OnDisable() override;

 protected:
  friend class KeyboardNavigation;
  virtual void OnFocusChanged(bool /*focused*/) {}
  // This widget's rect in output pixels.
  RectF ScreenRect(const DrawContext& ctx) const;
  // The widget's own rect in world units (y up), for pointer maths.
  RectF WorldBox() const { return WorldRect(); }
  static float Px(const DrawContext& ctx, float worldUnits) { return worldUnits * ctx.view.scale; }
  // A caption in the style's font, centred on (cx, cy) in output pixels.
  // `font`: a face of its own (null: the style's); `maxWidth` above 0 (output pixels): a wider
  // caption is drawn smaller to fit.
  void DrawCaption(const DrawContext& ctx, std::string_view text, float cx, float cy, float worldSize, Color color,
                   Align align, const std::string* font, float maxWidth) const;
  void DrawCaption(const DrawContext& ctx, std::string_view text, float cx, float cy, float worldSize, Color color,
                   Align align = Align::Center) const;
};

// Gives the keyboard to the widgets of one panel: put it on the panel's last child, so the focus
// ring it draws lies over the panel. While it is enabled, Tab moves the focus through the
// panel's active widgets and buttons in drawing order, Space/Return press a focused button or
// toggle, and every other key and all typed text go to the focused widget. Panels opened over
// it (with their own navigation) take the keyboard until they close.
class KeyboardNavigation : public Drawable, public InputListener {
 public:
  void OnEnable() override;
  void Update() override;  // joins a loop made after it was enabled
  void OnDisable() override;
  void OnDestroy() override;
  void OnInput(const InputEvent& event) override;
  void Draw(const DrawContext& ctx) override;

  // The subtree whose widgets it serves: its object's parent.
  GameObject* scope() const;
  // Some panel has the keyboard; the game's own key bindings should stand aside.
  static bool Capturing();
  // Moves the focus to the next widget of the panel (first when none has it).
  void FocusNext();

  Color ringColor = WidgetStyle{}.focus;

 private:
  void Collect(GameObject* o, std::vector<GameObject*>& out) const;
  bool Topmost() const;
  bool registered_ = false;
  std::vector<GameObject*> order_;  // reused by FocusNext
};

}  // namespace engine
