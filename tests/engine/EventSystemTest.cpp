#include <cmath>

#include "EngineFixture.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Tween.h"

using namespace engine;

namespace {

class Recorder : public Component, public PointerHandler {
 public:
  Recorder(std::vector<std::string>& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  void OnPointerDown(const PointerEvent&) override { log_.push_back(tag_ + ".down"); }
  void OnPointerUp(const PointerEvent&) override { log_.push_back(tag_ + ".up"); }
  void OnPointerClick(const PointerEvent&) override { log_.push_back(tag_ + ".click"); }
  void OnPointerEnter(const PointerEvent&) override { log_.push_back(tag_ + ".enter"); }
  void OnPointerExit(const PointerEvent&) override { log_.push_back(tag_ + ".exit"); }
  void OnBeginDrag(const PointerEvent&) override { log_.push_back(tag_ + ".begin"); }
  void OnDrag(const PointerEvent&) override { log_.push_back(tag_ + ".drag"); }
  void OnEndDrag(const PointerEvent&) override { log_.push_back(tag_ + ".end"); }

 private:
  // Refers to the fixture's event list. That list outlives the component, because the fixture's
  // destructor body destroys the scene before its members go.
  std::vector<std::string>& log_;
  std::string tag_;
};

class EventSystemTest : public EngineTest {
 protected:
  // View and screen are both 100 by 100, so one design unit is one pixel and pointer positions can
  // be written in design coordinates.
  EventSystemTest() : events_(*loop, View2D{100.f, 100.f}) { Screen::Set(100, 100); }
  // A 20x20 target centred at design (x, y), y up.
  GameObject* Target(const char* name, float x, float y, GameObject* parent = nullptr) {
    GameObject* o = parent ? parent->CreateChild(name) : scene->CreateObject(name);
    o->localPosition({x, y, 0.f});
    auto* shape = o->AddComponent<ShapeRenderer>();
    shape->size = {20.f, 20.f};
    shape->raycastTarget = true;
    return o;
  }
  // Each event gets a frame of its own, so its effects are recorded before the next one is pushed.
  void Pointer(InputEvent::Type type, float x, float y) {
    InputEvent e{};
    e.type = type;
    e.x = x;
    e.y = y;
    loop->PushEvent(e);
    Step(1);
  }
  EventSystem events_;
};

// The hit goes to "over", which has no handler, and climbs to its parent. "under" lies at the same
// place but hears nothing, as the target above it took the hit. Moving 2 units between press and
// release still counts as a click.
TEST_F(EventSystemTest, TopmostTargetGetsPressAndClickAndParentsHandleForChildren) {
  GameObject* under = Target("under", 50.f, 50.f);
  under->AddComponent<Recorder>(events, "under");
  GameObject* parent = scene->CreateObject("parent");
  parent->AddComponent<Recorder>(events, "parent");
  Target("over", 50.f, 50.f, parent);  // drawn later, no handler of its own
  Pointer(InputEvent::Type::PointerDown, 50.f, 50.f);
  Pointer(InputEvent::Type::PointerUp, 52.f, 50.f);
  EXPECT_EQ(events, (std::vector<std::string>{"parent.enter", "parent.down", "parent.up", "parent.click"}));
}

// The target covers x from 40 to 60. At 55 the pointer has moved 5 units and is still inside; at
// 75 it has moved 25 and is outside. Exit comes before the drag begins, and the pressed target
// still gets the release although the pointer has left it.
TEST_F(EventSystemTest, DragPastTheThresholdIsNoClickAndLeavingSendsExit) {
  Target("t", 50.f, 50.f)->AddComponent<Recorder>(events, "t");
  Pointer(InputEvent::Type::PointerDown, 50.f, 50.f);
  Pointer(InputEvent::Type::PointerMove, 55.f, 50.f);  // under the threshold
  Pointer(InputEvent::Type::PointerMove, 75.f, 50.f);  // past it, and off the target
  Pointer(InputEvent::Type::PointerUp, 75.f, 50.f);
  EXPECT_EQ(events, (std::vector<std::string>{"t.enter", "t.down", "t.exit", "t.begin", "t.drag", "t.up", "t.end"}));
}

TEST_F(EventSystemTest, KeysPressedAreSeenForOneFrame) {
  InputEvent e{};
  e.type = InputEvent::Type::KeyDown;
  e.key = Key::Escape;
  loop->PushEvent(e);
  Step(1);
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  // No key-up was pushed, so the key stays held while its press is over.
  Step(1);
  EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
}

// The system's auto-repeat is not a press: marked as a repeat, or another key-down of a key
// that never came up. A key up, or the focus going away (its release goes elsewhere), ends it.
TEST_F(EventSystemTest, AutoRepeatIsNoPress) {
  auto send = [&](InputEvent::Type type, bool repeat = false) {
    InputEvent e{};
    e.type = type;
    e.key = Key::Up;
    e.repeat = repeat;
    loop->PushEvent(e);
    Step(1);
    return Input::GetKeyDown(Key::Up);
  };
  using T = InputEvent::Type;
  EXPECT_TRUE(send(T::KeyDown));
  EXPECT_FALSE(send(T::KeyDown, true));
  // Not marked as a repeat, but the key never came up, so it is still no new press.
  EXPECT_FALSE(send(T::KeyDown));
  EXPECT_TRUE(Input::GetKey(Key::Up));
  send(T::KeyUp);
  EXPECT_TRUE(send(T::KeyDown));
  InputEvent lost{};
  lost.type = T::FocusLost;
  loop->PushEvent(lost);
  Step(1);
  EXPECT_FALSE(Input::GetKey(Key::Up));
  EXPECT_TRUE(send(T::KeyDown));
}

TEST_F(EventSystemTest, PathTweenRunsAtConstantSpeedAndRestsAtTheEnd) {
  Tweens& tweens = Tweens::Get();
  GameObject* o = scene->CreateObject("shaken");
  // start, end-side control, start-side control, end: a dip straight down and back.
  tweens.MovePath(o, {Vec3{0, 0, 0}, Vec3{0, -10, 0}, Vec3{0, -20, 0}, Vec3{0, 0, 0}}, 0.1f, Ease::Linear);
  // With controls at -20 near the start and -10 near the end, y(t) = -60t + 90t^2 - 30t^3. Its
  // slope is zero at t = 1 - 1/sqrt(3), about 0.423, where y is -11.547. The tolerance allows for
  // frames that land beside that point.
  float lowest = 0.f;
  for (int i = 0; i < 6; ++i) {
    Step(1);
    lowest = std::min(lowest, o->localPosition().y);
    EXPECT_NEAR(o->localPosition().x, 0.f, 1e-4f);
  }
  EXPECT_NEAR(lowest, -11.547f, 0.6f);  // the curve's lowest point, passed through at mid-way
  // Compared exactly: the finished tween leaves the object on the end point, not merely near it,
  // and is no longer counted as active.
  EXPECT_EQ(o->localPosition(), (Vec3{0, 0, 0}));
  EXPECT_EQ(tweens.Active(), 0u);
}

}  // namespace

namespace {

// A panel opened by a click on a key: the second click of a quick double click on that key,
// landing on the panel, is not taken; a press once the guard's time is over is. A press that
// began before the panel opened stays with what was pressed then.
TEST_F(EventSystemTest, APanelTakesNoPressRightAfterItOpens) {
  GameObject* opener = Target("opener", 50.f, 50.f);
  GameObject* panel = scene->CreateObject("panel");  // drawn over the opener
  panel->AddComponent<PressGuard>();
  panel->SetActive(false);
  opener->AddComponent<Button>()->onClick = [&] { panel->SetActive(true); };
  opener->AddComponent<Recorder>(events, "opener");
  Target("swatch", 50.f, 50.f, panel)->AddComponent<Recorder>(events, "swatch");

  struct Case {
    double afterOpen;  // seconds from the opening click to the next press
    bool taken;
  };
  const Case cases[] = {{0.0, false}, {0.15, false}, {PressGuard::kSeconds - 0.05, false}, {PressGuard::kSeconds + 0.05, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.afterOpen);
    panel->SetActive(false);
    Step(1);
    Pointer(InputEvent::Type::PointerDown, 50.f, 50.f);
    Pointer(InputEvent::Type::PointerUp, 50.f, 50.f);  // opens the panel
    ASSERT_TRUE(panel->activeSelf());
    events.clear();
    Step(static_cast<int>(c.afterOpen * 60.0));
    Pointer(InputEvent::Type::PointerDown, 50.f, 50.f);
    Pointer(InputEvent::Type::PointerUp, 50.f, 50.f);
    const bool clicked = std::find(events.begin(), events.end(), "swatch.click") != events.end();
    EXPECT_EQ(clicked, c.taken);
    EXPECT_EQ(std::find(events.begin(), events.end(), "opener.click"), events.end()) << "nothing under it either";
  }
}

}  // namespace
