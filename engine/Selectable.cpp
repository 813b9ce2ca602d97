/*
 * Keeps one keyboard focus for the whole program and routes keys, typed text and the focus ring by
 * it. Widgets gain the focus through SetFocus, from a press or from Tab. Enabled
 * KeyboardNavigation objects form a stack, and only the last one handles input and draws the ring,
 * limited to the subtree under its object's parent. A key goes first to the focused widget's
 * OnKey; if that declines, Space and Return turn into a simulated press and release.
 */
#include "engine/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/InputEvent.h"
#include "engine/Redraw.h"

namespace engine {

namespace {
// Shared by all widgets and panels, so at most one object is focused at a time.
Ref<GameObject> focused;
bool focusVisible = false;
// Enabled navigations, oldest first; the last one has the keyboard.
std::vector<KeyboardNavigation*> navigations;

Selectable* SelectableOn(GameObject* o) { return o ? o->GetComponent<Selectable>() : nullptr; }

// The first enabled Selectable or Button on the object decides alone: if it is not interactable,
// later components are not asked. An object with neither takes no focus.
bool Takes(const GameObject* o) {
  if (!o->activeInHierarchy()) return false;
  for (const auto& c : o->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* s = dynamic_cast<Selectable*>(c.get())) return s->interactable;
    if (auto* b = dynamic_cast<Button*>(c.get())) return b->interactable;
  }
  return false;
}

// The root counts as within itself; a null object is within nothing.
bool Within(const GameObject* o, const GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}
}  // namespace

// The focus is held per object, not per component, so this compares game objects.
bool Selectable::IsFocused() const { return focused.get() == gameObject(); }
GameObject* Selectable::FocusedObject() { return focused.get(); }
bool Selectable::FocusVisible() { return focusVisible && focused; }

// Setting the focus to the object that already has it only updates the ring's visibility and runs
// no callbacks. Otherwise the new focus is stored before either widget is told, so IsFocused
// already gives the new answer inside OnFocusChanged. A null object clears the focus.
void Selectable::SetFocus(GameObject* object, bool visible) {
  GameObject* old = focused.get();
  focusVisible = visible;
  Redraw::Mark();
  if (old == object) return;
  focused = object;
  if (Selectable* s = SelectableOn(old)) s->OnFocusChanged(false);
  if (Selectable* s = SelectableOn(object)) s->OnFocusChanged(true);
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (interactable) SetFocus(gameObject(), false);
}

// A disabled widget must not go on holding the keyboard, and letting go here also gives it its
// OnFocusChanged(false).
void Selectable::OnDisable() {
  if (IsFocused()) SetFocus(nullptr, false);
}

RectF Selectable::ScreenRect(const DrawContext& ctx) const {
  Vec3 s = gameObject()->lossyScale();
  return ctx.view.ToScreenRect(gameObject()->position(), {size.x * s.x, size.y * s.y});
}

void Selectable::DrawCaption(const DrawContext& ctx, std::string_view text, float cx, float cy, float worldSize,
                             Color color, Align align) const {
  DrawCaption(ctx, text, cx, cy, worldSize, color, align, nullptr, 0.f);
}

void Selectable::DrawCaption(const DrawContext& ctx, std::string_view text, float cx, float cy, float worldSize,
                             Color color, Align align, const std::string* font, float maxWidth) const {
  const std::string& face = font && !font->empty() ? *font : style.fontPath;
  if (face.empty() || text.empty()) return;
  float px = worldSize * ctx.view.scale * gameObject()->lossyScale().y;
  // The world size becomes output pixels, rounded, and at least 4 so a tiny scale still asks for a
  // usable font.
  const Font* f = FontLibrary::Get(ctx.graphics, face, std::max(4, static_cast<int>(std::lround(px))));
  if (!f) return;
  if (maxWidth > 0.f) {
    const float w = ctx.graphics.MeasureText(*f, text).x;
    if (w > maxWidth) {
      // Text width grows roughly with font size, so the size shrinks in proportion: 30 px text
      // that is 200 wide with a maxWidth of 150 gives 22.5, cut to 22. Cutting rather than
      // rounding errs on the narrow side, though the floor of 4 can still leave a long caption too
      // wide.
      f = FontLibrary::Get(ctx.graphics, face, std::max(4, static_cast<int>(px * maxWidth / w)));
      if (!f) return;
    }
  }
  ctx.graphics.DrawText(*f, text, cx, cy - f->LineHeight() * 0.5f, color, align);
}

void KeyboardNavigation::OnEnable() {
  navigations.push_back(this);
  Update();
}

// OnEnable calls this too. If no engine is active yet, registered_ stays false and each later
// update tries again; once it is true the listener is not added twice.
void KeyboardNavigation::Update() {
  if (Engine* loop = Engine::Active(); loop && !registered_) {
    loop->AddListener(this);
    registered_ = true;
  }
}

// Leaves the stack first, so the panel below becomes topmost. Clearing the focus afterwards runs
// the widget's OnFocusChanged, which may call content code such as a text box's end-of-edit
// handler.
void KeyboardNavigation::OnDisable() {
  navigations.erase(std::remove(navigations.begin(), navigations.end(), this), navigations.end());
  if (registered_) {
    if (Engine* loop = Engine::Active()) loop->RemoveListener(this);
    registered_ = false;
  }
  // The panel's widgets are gone from view: the focus must not stay on them.
  if (GameObject* f = focused.get(); f && scope() && Within(f, scope())) Selectable::SetFocus(nullptr, false);
}

// The list holds raw pointers, so none may outlive its object; when OnDisable has already removed
// this one, the erase does nothing.
void KeyboardNavigation::OnDestroy() {
  navigations.erase(std::remove(navigations.begin(), navigations.end(), this), navigations.end());
}

bool KeyboardNavigation::Capturing() { return !navigations.empty(); }

bool KeyboardNavigation::Topmost() const { return !navigations.empty() && navigations.back() == this; }

GameObject* KeyboardNavigation::scope() const { return gameObject() ? gameObject()->parent() : nullptr; }

// Walks depth first, parent before children and siblings in order, which gives the Tab order. An
// inactive object hides its whole subtree.
void KeyboardNavigation::Collect(GameObject* o, std::vector<GameObject*>& out) const {
  if (!o->activeSelf()) return;
  if (Takes(o)) out.push_back(o);
  for (size_t i = 0; i < o->childCount(); ++i) Collect(o->GetChild(i), out);
}

// The list is rebuilt on each call, so widgets added, hidden or disabled since the last Tab are
// taken into account. With widgets A, B, C, Tab goes from C back to A, and a focus outside this
// panel also leads to A.
void KeyboardNavigation::FocusNext() {
  GameObject* root = scope();
  if (!root) return;
  order_.clear();
  Collect(root, order_);
  if (order_.empty()) return;
  auto it = std::find(order_.begin(), order_.end(), focused.get());
  GameObject* next = (it == order_.end() || it + 1 == order_.end()) ? order_.front() : *(it + 1);
  Selectable::SetFocus(next, true);
}

void KeyboardNavigation::OnInput(const InputEvent& event) {
  using T = InputEvent::Type;
  if (event.type != T::KeyDown && event.type != T::TextInput) return;
  if (!Topmost() || !isActiveAndEnabled()) return;
  // A panel opened or closed by this very key may see it too: the focus is never inside it then,
  // so it finds nothing to act on.
  GameObject* root = scope();
  GameObject* target = focused.get();
  // A focus in another panel, or on a widget that was hidden or made non-interactable, counts as
  // none; Tab still works then.
  if (target && (!root || !Within(target, root) || !Takes(target))) target = nullptr;
  if (event.type == T::TextInput) {
    if (Selectable* s = SelectableOn(target)) s->OnText(event.text);
    return;
  }
  if (event.key == Key::Tab) {
    FocusNext();
    // Marks the key as used so that other code polling key presses does not act on it as well.
    Input::UseKeyDown(event.key);
    return;
  }
  if (!target) return;
  if (Selectable* s = SelectableOn(target)) {
    // The widget gets the first say, which is how a text box keeps Space from becoming a press
    // below.
    if (s->OnKey(event.key)) {
      Input::UseKeyDown(event.key);
      // Used by the keyboard, so the ring shows; unless the key ended the focus (Return in a box).
      if (focused.get() == target) {
        focusVisible = true;
        Redraw::Mark();
      }
      return;
    }
  }
  if (event.key == Key::Space || event.key == Key::Return) {
    // A focused button is pressed and released as a finger would; the press is its, not the
    // console's, even when it closes the panel (the console would start a game with it).
    Input::UseKeyDown(event.key);
    // The press can run code that destroys the target, so the release goes ahead only if the
    // reference still holds.
    Ref<GameObject> keep(target);
    EventSystem::PressObject(target);
    if (keep) EventSystem::ReleaseObject(keep.get());
  }
}

namespace {
// The widget's face: the first drawable that takes pointer hits, on the object or below it.
const Drawable* Face(const GameObject* o) {
  if (!o->activeSelf()) return nullptr;
  for (const auto& c : o->components())
    if (auto* d = dynamic_cast<const Drawable*>(c.get()); d && d->raycastTarget && d->isActiveAndEnabled()) return d;
  for (size_t i = 0; i < o->childCount(); ++i)
    if (const Drawable* d = Face(o->GetChild(i))) return d;
  return nullptr;
}
}  // namespace

void KeyboardNavigation::Draw(const DrawContext& ctx) {
  if (!Topmost() || !Selectable::FocusVisible()) return;
  GameObject* f = focused.get();
  GameObject* root = scope();
  if (!f || !root || !Within(f, root) || !f->activeInHierarchy()) return;
  // The ring goes round the visible face, which may sit on a child with its own position and
  // scale.
  const Drawable* face = Face(f);
  if (!face) return;
  const GameObject* o = face->gameObject();
  Vec3 s = o->lossyScale();
  RectF r = ctx.view.ToScreenRect(o->position(), {face->size.x * s.x, face->size.y * s.y});
  // The gap and the line width scale with the view but stay at least 2 pixels, so the ring remains
  // visible in a small window.
  float pad = std::max(2.f, 6.f * ctx.view.scale);
  ctx.graphics.DrawRect({r.x - pad, r.y - pad, r.w + 2 * pad, r.h + 2 * pad}, ringColor,
                        std::max(2.f, 4.f * ctx.view.scale));
}

}  // namespace engine
