/*
 * Lays out the whole watch box once, as objects under one root, and stores the parts that change
 * in the WatchView, which is created first so there is somewhere to put them. Faint shapes and
 * unlit digits are made before their lit twins, and lit cells start switched off, so showing
 * something later means switching objects or setting text, not building. The view gets its key
 * input and its way back through two callbacks, which keeps the key bindings and the leaderboard
 * wired up here. The root is hidden at the end.
 */
#include "content/WatchPanel.h"

#include <string>

#include "content/KeyBindings.h"
#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "engine/EventSystem.h"
#include "screen/LeaderboardView.h"
#include "screen/NumberScore.h"
#include "screen/WatchView.h"

using engine::GameObject;
using engine::Vec2;
using Kind = engine::ShapeRenderer::Kind;

namespace {

// Turns design coordinates measured from the top left, y downwards, into positions measured from
// the centre, y upwards. The point (0, 0) becomes minus half the width, plus half the height.
Vec2 P(float x, float yFromTop) { return {x - look::kDesignWidth * 0.5f, look::kDesignHeight * 0.5f - yFromTop}; }

constexpr float kCell = 40.f;
constexpr float kWellLeft = 60.f, kWellFloor = 1060.f;  // the well's left edge and floor, from the top
constexpr float kSide = 560.f;                          // the centre of the column beside it

// The box has zero width, so its left and right edges coincide and right-aligned digits end at
// rightEdge however many there are. That keeps the lit digits in step with the unlit ones behind
// them.
engine::Text* Digits(GameObject* parent, const std::string& name, Vec2 rightEdge, float size, std::string_view unlit) {
  build::Segment(parent, name + "Back", rightEdge, unlit, size, NumberScore::HIDE_COLOR, engine::Align::Right)->size = {0.f, size};
  engine::Text* t = build::Segment(parent, name, rightEdge, "", size, look::kInk, engine::Align::Right);
  t->size = {0.f, size};
  return t;
}

// The button component sits on the parent, which has no shape of its own; the face child is the
// raycast target that gives it an area to press.
GameObject* Key(GameObject* parent, const char* name, Vec2 at, Vec2 size, const char* caption, std::function<void()> onClick,
                engine::Ref<engine::Text>* label = nullptr) {
  GameObject* b = build::Child(parent, name, at);
  auto* face = build::Shape(build::Child(b, "Face", {0.f, 0.f}), Kind::RoundedRect, size, look::kButtonBig);
  face->radius = 10.f;
  face->raycastTarget = true;
  engine::Text* t = build::Label(b, std::string(name) + "Caption", {0.f, 0.f}, caption, 22.f, look::kInk, engine::Align::Center, size.x);
  if (label) *label = t;
  b->AddComponent<engine::Button>()->onClick = std::move(onClick);
  return b;
}

// Looks the bindings up on every call, so a changed binding applies without rebuilding the box.
// One pressed key of those bound is enough.
bool Down(KeyBindings::Button button) {
  for (int key : KeyBindings::Current().Keys(button))
    if (engine::Input::GetKeyDown(key)) return true;
  return false;
}

}  // namespace

void BuildWatchBox(GameObject* top, GameObject* holder) {
  WatchView* view = holder->AddComponent<WatchView>();
  GameObject* root = build::Child(top, "leaderboardWatch", {0.f, 0.f});
  view->root = root;
  view->caption = build::Label(root, "WatchCaption", P(360.f, 212.f), "WATCHING", 28.f, look::kInk, engine::Align::Center, 600.f);
  view->caption->maxWidth = 600.f;
  // The well: every cell's faint square, the lit ones over them, as the console's own LCD.
  for (int x = 0; x < WatchView::kWidth; ++x)
    for (int y = 0; y < WatchView::kHeight; ++y) {
      // Row 0 lies on the floor and rows count upwards: cell (0, 0) is centred at 80 from the left
      // and 1040 from the top, and cell (0, 19) at 280 from the top.
      const Vec2 at = P(kWellLeft + kCell * (static_cast<float>(x) + 0.5f), kWellFloor - kCell * (static_cast<float>(y) + 0.5f));
      const std::string name = "WatchCell" + std::to_string(x) + "_" + std::to_string(y);
      build::Shape(build::Child(root, name + "Back", at), Kind::Rect, {kCell - 6.f, kCell - 6.f}, NumberScore::HIDE_COLOR);
      GameObject* lit = build::Child(root, name, at);
      build::Shape(lit, Kind::Rect, {kCell - 6.f, kCell - 6.f}, look::kInk);
      lit->SetActive(false);
      view->cells[static_cast<size_t>(x)][static_cast<size_t>(y)] = lit;
    }
  // Centred on a well of 10 by 20 cells, at (260, 660); the extra 8 units leave 4 on each side
  // between the cells' area and the outline's size.
  build::Shape(build::Child(root, "WatchWellEdge", P(kWellLeft + kCell * 5.f, kWellFloor - kCell * 10.f)), Kind::Outline,
               {kCell * 10.f + 8.f, kCell * 20.f + 8.f}, look::kInk)
      ->thickness = 3.f;

  view->heads[0] = build::Label(root, "WatchNextHead", P(kSide, 270.f), "NEXT", 22.f, look::kInk, engine::Align::Center, 180.f);
  constexpr float kSmall = 30.f;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      // Unlike the well, row 0 is the top row here. The 1.5 centres four columns on the side
      // column: column 0 is at 515 and column 3 at 605.
      const Vec2 at = P(kSide + kSmall * (static_cast<float>(col) - 1.5f), 310.f + kSmall * static_cast<float>(row));
      build::Shape(build::Child(root, "WatchNextBack", at), Kind::Rect, {kSmall - 4.f, kSmall - 4.f}, NumberScore::HIDE_COLOR);
      GameObject* lit = build::Child(root, "WatchNext" + std::to_string(row * 4 + col), at);
      build::Shape(lit, Kind::Rect, {kSmall - 4.f, kSmall - 4.f}, look::kInk);
      lit->SetActive(false);
      view->preview[static_cast<size_t>(row * 4 + col)] = lit;
    }
  // Each entry points at the view's own reference, so the loop below fills the view directly.
  const struct {
    const char* head;
    float y;
    const char* unlit;
    engine::Ref<engine::Text>* digits;
  } displays[] = {{"SCORE", 470.f, "8888888", &view->score},
                  {"LEVEL", 590.f, "88", &view->level},
                  {"SPEED", 710.f, "88", &view->speed}};
  // Starts at 1 because heads[0] already holds the NEXT heading.
  size_t head = 1;
  for (const auto& d : displays) {
    view->heads[head++] = build::Label(root, std::string("Watch") + d.head + "Head", P(kSide, d.y), d.head, 22.f, look::kInk, engine::Align::Center, 180.f);
    *d.digits = Digits(root, std::string("Watch") + d.head, P(kSide + 78.f, d.y + 48.f), 28.f, d.unlit);
  }
  view->playState = build::Label(root, "WatchState", P(kSide, 840.f), "", 26.f, look::kInk, engine::Align::Center, 180.f);
  // Centred across the well and made after its cells, as wide as ten of them.
  view->status = build::Label(root, "WatchStatus", P(kWellLeft + kCell * 5.f, 640.f), "", 28.f, look::kInk, engine::Align::Center, 400.f);

  // The pad's controls on the box too, for a pointer: pause and go on, faster (captions with
  // nothing a right-to-left line would mirror).
  Key(root, "watchPause", P(kSide, 930.f), {170.f, 60.f}, "II", [] {
    if (WatchView* v = WatchView::instance()) v->TogglePause();
  });
  Key(root, "watchFaster", P(kSide, 1010.f), {170.f, 60.f}, "X2 X4 X8", [] {
    if (WatchView* v = WatchView::instance()) v->Faster();
  });

  // The pause control answers to the rotate key as well as the pause key. The final return covers
  // a value outside the enumeration.
  view->controlDown = [](WatchView::Control c) {
    switch (c) {
      case WatchView::Control::Pause: return Down(KeyBindings::Rotate) || Down(KeyBindings::Pause);
      case WatchView::Control::Faster: return Down(KeyBindings::Right);
      case WatchView::Control::Back: return Down(KeyBindings::Left);
    }
    return false;
  };
  // Looks the leaderboard up when called instead of capturing it, so nothing happens if there is
  // no instance by then.
  view->onBack = [] {
    if (LeaderboardView* v = LeaderboardView::instance()) v->EndWatching();
  };
  // Hides only the box: the WatchView sits on holder, so its own object is not switched off here.
  root->SetActive(false);
}
