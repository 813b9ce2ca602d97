#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/ColorPicker.h"
#include "engine/EventSystem.h"
#include "engine/Frame.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Screen.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/Slider.h"
#include "engine/TextField.h"
#include "engine/Toggle.h"

using namespace engine;

namespace {

// A 100 x 100 design drawn 1:1 on a 100 x 100 output, with the pointer and the keyboard wired.
class Widgets : public EngineTest {
 protected:
  Widgets() : events_(*loop, View2D{100.f, 100.f}) { Screen::Set(100, 100); }
  ~Widgets() override { Screen::Set(720, 1280); }

  GameObject* Object(const char* name, float x, float y, GameObject* parent = nullptr) {
    GameObject* o = parent ? parent->CreateChild(name) : scene->CreateObject(name);
    o->localPosition({x, y, 0.f});
    return o;
  }
  // The screen point (y down) of a design point (y up).
  void Pointer(InputEvent::Type type, float x, float y) {
    InputEvent e{};
    e.type = type;
    e.x = x;
    e.y = 100.f - y;
    loop->PushEvent(e);
    Step(1);
  }
  void Tap(float x, float y) {
    Pointer(InputEvent::Type::PointerDown, x, y);
    Pointer(InputEvent::Type::PointerUp, x, y);
  }
  void Key(int key) {
    InputEvent e{};
    e.type = InputEvent::Type::KeyDown;
    e.key = key;
    loop->PushEvent(e);
    e.type = InputEvent::Type::KeyUp;
    loop->PushEvent(e);
    Step(1);
  }
  void Type(const char* text) {
    InputEvent e{};
    e.type = InputEvent::Type::TextInput;
    std::snprintf(e.text, sizeof e.text, "%s", text);
    loop->PushEvent(e);
    Step(1);
  }
  // A panel whose widgets take the keyboard.
  GameObject* Panel(const char* name) {
    GameObject* panel = scene->CreateObject(name);
    return panel;
  }
  void Navigation(GameObject* panel) { panel->CreateChild("Keyboard")->AddComponent<KeyboardNavigation>(); }

  EventSystem events_;
};

TEST_F(Widgets, ToggleHandlerRunsOnEveryChangeAndOnlyThen) {
  auto* t = Object("t", 50.f, 50.f)->AddComponent<Toggle>();
  t->size = {20.f, 20.f};
  std::vector<bool> seen;
  t->onValueChanged = [&](bool on) { seen.push_back(on); };
  t->isOn(true);    // by code
  t->isOn(true);    // no change: nothing
  Tap(50.f, 50.f);  // by a person
  t->SetIsOnWithoutNotify(true);
  Tap(10.f, 10.f);  // off the toggle
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(t->isOn());
}

TEST_F(Widgets, GroupTurnsTheOthersOffFirstAndKeepsOneChoice) {
  GameObject* root = Object("group", 0.f, 0.f);
  auto* group = root->AddComponent<ToggleGroup>();
  std::vector<std::string> seen;
  Toggle* t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = Object(("t" + std::to_string(i)).c_str(), 20.f + 30.f * i, 50.f, root)->AddComponent<Toggle>();
    t[i]->size = {20.f, 20.f};
    t[i]->group(group);
    t[i]->onValueChanged = [&seen, i](bool on) { seen.push_back(std::to_string(i) + (on ? "+" : "-")); };
  }
  t[0]->isOn(true);
  Tap(50.f, 50.f);  // t1
  Tap(50.f, 50.f);  // t1 again: a group without switch-off keeps it on
  t[2]->isOn(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"0+", "0-", "1+", "1-", "2+"}));
  EXPECT_EQ(group->ActiveToggle(), t[2]);

  group->allowSwitchOff = true;
  t[2]->isOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(Widgets, SliderKeepsWholeNumbersInRangeFromCodePointerAndKeys) {
  GameObject* panel = Panel("panel");
  auto* s = Object("s", 50.f, 50.f, panel)->AddComponent<Slider>();
  s->size = {80.f, 10.f};  // knob 10 wide: the track runs from x 15 to x 85
  s->minValue = 1.f;
  s->maxValue = 8.f;
  s->wholeNumbers = true;
  Navigation(panel);
  std::vector<float> seen;
  s->onValueChanged = [&](float v) { seen.push_back(v); };

  s->value(3.4f);
  s->value(2.6f);  // rounds to 3 again: no change
  s->value(99.f);
  Pointer(InputEvent::Type::PointerDown, 15.f, 50.f);  // the left end
  Pointer(InputEvent::Type::PointerMove, 55.f, 50.f);  // dragged to the middle: 1 + 7 * 40/70 = 5
  Pointer(InputEvent::Type::PointerUp, 55.f, 50.f);
  Key(Key::Right);  // focused by the press
  Key(Key::Left);
  Key(Key::Left);
  EXPECT_EQ(seen, (std::vector<float>{3.f, 8.f, 1.f, 5.f, 6.f, 5.f, 4.f}));
}

TEST_F(Widgets, ScrollRectFollowsTheDragWithinItsContent) {
  GameObject* panel = Panel("panel");
  ScrollRect* list = ScrollRect::Create(panel, "list", {50.f, 50.f}, {60.f, 40.f});
  list->contentHeight = 100.f;
  list->scrollStep = 25.f;
  Navigation(panel);
  ASSERT_EQ(panel->Find("list")->GetChild(panel->Find("list")->childCount() - 1)->name(), "ScrollEnd");
  const float rest = list->content->localPosition().y;
  EXPECT_FLOAT_EQ(rest, 20.f);  // the content's top edge is the window's top edge

  Pointer(InputEvent::Type::PointerDown, 50.f, 40.f);
  Pointer(InputEvent::Type::PointerMove, 50.f, 70.f);  // past the threshold
  Pointer(InputEvent::Type::PointerMove, 50.f, 75.f);
  EXPECT_FLOAT_EQ(list->offset(), 35.f);
  Pointer(InputEvent::Type::PointerMove, 50.f, 200.f);
  Pointer(InputEvent::Type::PointerUp, 50.f, 200.f);
  EXPECT_FLOAT_EQ(list->offset(), 60.f);  // stops where the last row shows
  EXPECT_FLOAT_EQ(list->content->localPosition().y, rest + 60.f);
  Key(Key::Up);
  EXPECT_FLOAT_EQ(list->offset(), 35.f);
  Key(Key::Up);
  Key(Key::Up);
  EXPECT_FLOAT_EQ(list->offset(), 0.f);
}

TEST_F(Widgets, TextFieldTakesFilteredTypingAndEndsOnReturn) {
  GameObject* panel = Panel("panel");
  auto* field = Object("field", 50.f, 50.f, panel)->AddComponent<TextField>();
  field->size = {60.f, 20.f};
  field->upperCase = true;
  field->characterLimit = 4;
  field->accept = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  Navigation(panel);
  std::vector<std::string> changes, ends;
  field->onValueChanged = [&](const std::string& t) { changes.push_back(t); };
  field->onEndEdit = [&](const std::string& t) { ends.push_back(t); };

  Type("a");  // not focused yet: nothing
  Key(Key::Tab);
  ASSERT_TRUE(field->IsFocused());
  Type("ag\xC3\xA9 1");  // 'g', a two-byte letter and the space are refused
  Key(Key::Backspace);
  Type("bcde");  // the limit cuts it
  Key(Key::Return);
  EXPECT_EQ(changes, (std::vector<std::string>{"A1", "A", "ABCD"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"ABCD"}));
  EXPECT_FALSE(field->IsFocused());
}

TEST_F(Widgets, TabCyclesActiveWidgetsAndKeysPressButtonsOfTheTopPanelOnly) {
  GameObject* panel = Panel("panel");
  auto* a = Object("a", 20.f, 50.f, panel)->AddComponent<Toggle>();
  GameObject* hidden = Object("hidden", 40.f, 50.f, panel);
  hidden->AddComponent<Toggle>();
  hidden->SetActive(false);
  GameObject* b = Object("b", 60.f, 50.f, panel);
  b->AddComponent<ShapeRenderer>()->raycastTarget = true;
  int clicks = 0;
  b->AddComponent<Button>()->onClick = [&] { ++clicks; };
  Navigation(panel);
  Step(1);
  EXPECT_TRUE(KeyboardNavigation::Capturing());

  Key(Key::Tab);
  EXPECT_EQ(Selectable::FocusedObject(), a->gameObject());
  Key(Key::Space);
  EXPECT_TRUE(a->isOn());
  Key(Key::Tab);
  EXPECT_EQ(Selectable::FocusedObject(), b);  // the hidden toggle is skipped
  Key(Key::Return);
  EXPECT_EQ(clicks, 1);
  Key(Key::Tab);
  EXPECT_EQ(Selectable::FocusedObject(), a->gameObject());  // round again

  // A panel opened over it takes the keyboard until it closes.
  GameObject* over = Panel("over");
  auto* c = Object("c", 50.f, 20.f, over)->AddComponent<Toggle>();
  Navigation(over);
  Key(Key::Space);  // the focus is outside the top panel: nothing
  EXPECT_TRUE(a->isOn());
  Key(Key::Tab);
  EXPECT_EQ(Selectable::FocusedObject(), c->gameObject());
  over->SetActive(false);
  EXPECT_EQ(Selectable::FocusedObject(), nullptr);  // its widgets are gone from view
  Key(Key::Tab);
  EXPECT_EQ(Selectable::FocusedObject(), a->gameObject());
  panel->SetActive(false);
  EXPECT_FALSE(KeyboardNavigation::Capturing());
}

TEST(ColorMath, HsvRoundTripsAndHexIsSixDigitsOnly) {
  struct Case {
    Color c;
    float h, s, v;
  };
  for (Case k : {Case{{1.f, 0.f, 0.f, 1.f}, 0.f, 1.f, 1.f}, Case{{0.f, 1.f, 0.f, 1.f}, 1.f / 3.f, 1.f, 1.f},
                 Case{{0.f, 0.f, 1.f, 1.f}, 2.f / 3.f, 1.f, 1.f}, Case{{1.f, 1.f, 0.f, 1.f}, 1.f / 6.f, 1.f, 1.f},
                 Case{{0.5f, 0.25f, 0.25f, 1.f}, 0.f, 0.5f, 0.5f}, Case{{0.f, 0.5f, 0.5f, 1.f}, 0.5f, 1.f, 0.5f}}) {
    float h, s, v;
    ColorPicker::ToHSV(k.c, h, s, v);
    EXPECT_NEAR(h, k.h, 1e-5f);
    EXPECT_NEAR(s, k.s, 1e-5f);
    EXPECT_NEAR(v, k.v, 1e-5f);
    Color back = ColorPicker::FromHSV(h, s, v);
    EXPECT_NEAR(back.r, k.c.r, 1e-5f);
    EXPECT_NEAR(back.g, k.c.g, 1e-5f);
    EXPECT_NEAR(back.b, k.c.b, 1e-5f);
  }
  float h = 0.3f, s, v;
  ColorPicker::ToHSV({0.5f, 0.5f, 0.5f, 1.f}, h, s, v, 0.3f);
  EXPECT_FLOAT_EQ(h, 0.3f);  // a grey has no hue: the one in use stays

  EXPECT_EQ(ColorPicker::FormatHex(FromRGBA8(0xFF, 0x80, 0x00)), "FF8000");
  EXPECT_EQ(ColorPicker::ParseHex("d3cc30"), FromRGBA8(0xD3, 0xCC, 0x30));
  for (const char* bad : {"", "12345", "1234567", "GG0000", "12 456"}) EXPECT_FALSE(ColorPicker::ParseHex(bad)) << bad;
}

TEST_F(Widgets, ColorPickerKeepsSquareBarHexAndSwatchesTogether) {
  GameObject* panel = Panel("panel");
  WidgetStyle style;
  ColorPicker* picker = ColorPicker::Create(panel, "picker", {50.f, 60.f}, style, 40.f);
  Navigation(panel);
  std::vector<std::string> seen;
  picker->onValueChanged = [&](Color c) { seen.push_back(ColorPicker::FormatHex(c)); };

  picker->CurrentColor(FromRGBA8(0x80, 0x40, 0x40));
  picker->OldColor(FromRGBA8(0x80, 0x40, 0x40));
  EXPECT_EQ(picker->hexField->text(), "804040");
  EXPECT_EQ(picker->newSwatch->color(), FromRGBA8(0x80, 0x40, 0x40));

  // The square's top-right corner is the hue at full strength. The square is 40 wide at x 30..70
  // (its block is 40 + 2.8 + 6.4 wide, centred on 50) and 40 tall at y 40..80.
  RectF sq = picker->svArea->WorldRect();
  Pointer(InputEvent::Type::PointerDown, sq.x + sq.w - 0.01f, sq.y + sq.h - 0.01f);
  Pointer(InputEvent::Type::PointerUp, sq.x + sq.w - 0.01f, sq.y + sq.h - 0.01f);
  EXPECT_EQ(picker->hexField->text(), "FF0000");
  EXPECT_EQ(ColorPicker::FormatHex(picker->newSwatch->color()), "FF0000");
  EXPECT_EQ(picker->oldSwatch->color(), FromRGBA8(0x80, 0x40, 0x40));  // the old colour stays beside it

  // Six typed digits take effect at once; an unfinished entry goes back when the edit ends.
  Tap(picker->hexField->WorldRect().x + 1.f, picker->hexField->WorldRect().y + 1.f);
  ASSERT_TRUE(picker->hexField->IsFocused());
  for (int i = 0; i < 6; ++i) Key(Key::Backspace);
  Type("00ff00");
  EXPECT_NEAR(picker->hue(), 1.f / 3.f, 1e-5f);
  Key(Key::Backspace);
  Key(Key::Return);
  EXPECT_EQ(picker->hexField->text(), "00FF00");
  EXPECT_EQ(seen, (std::vector<std::string>{"804040", "FF0000", "00FF00"}));
}

TEST_F(Widgets, MaterialColoursAreReadAtDrawTimeAndTheListIsClipped) {
  Graphics gfx;
  ASSERT_TRUE(gfx.InitOffscreen(100, 100));
  View2D view{100.f, 100.f};
  view.Fit(100, 100);
  auto material = std::make_shared<Material>("Skin");
  auto* body = Object("body", 50.f, 50.f)->AddComponent<MaterialGradient>();
  body->size = {100.f, 100.f};
  body->material = material;
  // A list window over y 40..60 whose only row (white) lies below it, then a white mark after it.
  ScrollRect* list = ScrollRect::Create(scene->CreateObject("ui"), "list", {50.f, 50.f}, {40.f, 20.f});
  GameObject* row = list->content->CreateChild("row");
  row->localPosition({0.f, -25.f, 0.f});  // centre at y 35, 5 below the window
  auto* rowShape = row->AddComponent<ShapeRenderer>();
  rowShape->size = {40.f, 10.f};
  rowShape->color({1.f, 1.f, 1.f, 1.f});
  auto* after = Object("after", 50.f, 10.f)->AddComponent<ShapeRenderer>();
  after->size = {10.f, 10.f};
  after->color({1.f, 1.f, 1.f, 1.f});

  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
  auto green = [&](int x, int yFromTop) { return px[(static_cast<size_t>(yFromTop) * static_cast<size_t>(w) + x) * 3 + 1]; };
  auto channel = [&](int x, int yFromTop, int c) { return px[(static_cast<size_t>(yFromTop) * static_cast<size_t>(w) + x) * 3 + c]; };
  auto draw = [&] {
    gfx.Clear({0.f, 0.f, 0.f, 1.f});
    RenderScene(*scene, DrawContext{gfx, view});
    ASSERT_TRUE(gfx.ReadPixelsRGB(px, w, h));
  };
  material->SetColor("_TopColor", FromRGBA8(200, 0, 0));
  material->SetColor("_BottomColor", FromRGBA8(0, 0, 200));
  draw();
  EXPECT_GE(channel(5, 1, 0), 190);   // top colour above
  EXPECT_GE(channel(5, 98, 2), 190);  // bottom colour below
  EXPECT_LT(green(50, 65), 10);       // the row is outside the window: clipped away
  EXPECT_GE(green(50, 90), 250);      // what is drawn after the list is not clipped

  material->SetColor("_TopColor", FromRGBA8(0, 200, 0));
  draw();
  EXPECT_GE(green(5, 1), 190);  // the next draw wears the new colour

  list->offset(20.f);  // the content is no taller than the window: nothing to scroll
  EXPECT_FLOAT_EQ(list->offset(), 0.f);
  list->contentHeight = 40.f;
  list->offset(20.f);
  draw();
  EXPECT_GE(green(50, 45), 250);  // scrolled up into the window
}

}  // namespace
