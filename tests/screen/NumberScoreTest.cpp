/*
 * Checks the digit displays cell by cell, then the clock routine that writes to two of them.
 * Digits builds a bare scene, engine and headless driver, so no game runs around the displays;
 * Clock adds a GUIManager and a time of day that the tests set themselves. Text is compared
 * through Displayed, which reads from the leftmost cell and tells lit, unlit and invisible cells
 * apart, while the number array itself starts at the rightmost cell.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "screen/NumberScore.h"

namespace {

class Digits : public ::testing::Test {
 protected:
  Digits() {
    // Time and the scheduler are global, so both are cleared before the test as well as after it;
    // a routine or time scale left over would leak into the next one.
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    driver = std::make_unique<engine::HeadlessDriver>(*loop);
  }
  ~Digits() override {
    // Torn down in reverse order of construction, because the driver refers to the loop and the
    // loop to the scene.
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    // Drops the clock's provider, which captures a pointer to the fixture being destroyed.
    engine::Time::SetNowProvider(nullptr);
    engine::Time::Reset();
  }

  // Cells 6 and 7 of an extraScore display start hidden, as the scene has them.
  NumberScore* Display(int cells, bool extra, engine::GameObject* parent = nullptr) {
    engine::GameObject* o = parent ? parent->CreateChild("display") : scene->CreateObject("display");
    auto* d = o->AddComponent<NumberScore>();
    d->extraScore = extra;
    for (int i = 0; i < cells; ++i) {
      engine::GameObject* cell = o->CreateChild("cell" + std::to_string(i));
      d->number.emplace_back(cell->AddComponent<engine::Text>());
      if (i >= 6) cell->SetActive(false);
    }
    return d;
  }

  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  std::unique_ptr<engine::HeadlessDriver> driver;
};

enum class Op { Score, Plain, Text };

// One call and the display it must leave. Only Text reads text, and only the two score calls read
// number; the other field is filler.
struct Write {
  Op op;
  int number;
  const char* text;
  const char* shown;  // leftmost cell first: lit character, '_' unlit 8, ' ' invisible
};

void Apply(NumberScore& d, const Write& w) {
  switch (w.op) {
    case Op::Score: d.Score(w.number); break;
    case Op::Plain: d.ScoreWithoutChangeColor(w.number); break;
    case Op::Text: d.Text(w.text); break;
  }
}

TEST_F(Digits, WritesAreRightAlignedAndRewriteEveryCell) {
  struct Case {
    const char* name;
    int cells;
    bool extra;
    std::vector<Write> writes;  // applied in order to one display
  };
  // Score pads with unlit cells and the plain call with invisible ones. A value too long for the
  // cells keeps its last digits: INT_MAX, 2147483647, shows 483647 in six cells, and INT_MIN loses
  // its sign along with the leading digits.
  const Case cases[] = {
      {"zero", 6, false, {{Op::Score, 0, "", "_____0"}}},
      {"plain", 2, false, {{Op::Plain, 7, "", " 7"}, {Op::Plain, 12, "", "12"}, {Op::Plain, 3, "", " 3"}}},
      {"extra cells open for good",
       8,
       true,
       {{Op::Score, 123456, "", "123456"}, {Op::Score, 1234567, "", "_1234567"}, {Op::Score, 5, "", "_______5"}}},
      {"no extra cells", 8, false, {{Op::Score, 1234567, "", "234567"}, {Op::Score, INT_MAX, "", "483647"}}},
      {"plain and text never open them",
       8,
       true,
       {{Op::Plain, 1234567, "", "234567"}, {Op::Text, 0, "1234567", "234567"}}},
      {"longer than the display", 2, false, {{Op::Score, 1234, "", "34"}, {Op::Plain, 987, "", "87"}}},
      {"negative", 6, false, {{Op::Score, -5, "", "____-5"}, {Op::Score, INT_MIN, "", "483648"}}},
      {"shorter after longer", 6, false, {{Op::Score, 654321, "", "654321"}, {Op::Plain, 9, "", "     9"},
                                          {Op::Score, 42, "", "____42"}}},
      {"text", 2, false, {{Op::Text, 0, "05", "05"}, {Op::Text, 0, "7", "_7"}, {Op::Text, 0, "", "__"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh display, since opened extra cells and earlier digits carry over from
    // one write to the next.
    NumberScore* d = Display(c.cells, c.extra);
    for (const Write& w : c.writes) {
      Apply(*d, w);
      EXPECT_EQ(d->Displayed(), w.shown);
    }
  }
}

TEST_F(Digits, CellsCarryTheLitUnlitAndInvisibleLook) {
  NumberScore* d = Display(3, false);
  d->Score(7);
  EXPECT_EQ(d->number[0]->text(), "7");
  EXPECT_EQ(d->number[0]->color(), (engine::Color{0.f, 0.f, 0.f, 1.f}));
  for (int i : {1, 2}) {
    EXPECT_EQ(d->number[i]->text(), "8");  // every segment, faint
    EXPECT_EQ(d->number[i]->color(), (engine::Color{0.f, 0.f, 0.f, 60.f / 255.f}));
  }
  // The same value written plainly leaves the 8 in the padding cells and only takes their alpha to
  // zero.
  d->ScoreWithoutChangeColor(7);
  EXPECT_EQ(d->number[2]->text(), "8");
  EXPECT_EQ(d->number[2]->color().a, 0.f);
  EXPECT_EQ(NumberScore::HIDE_COLOR, engine::FromRGBA8(0, 0, 0, 60));
  EXPECT_EQ(NumberScore::TRANSPARENT_COLOR, engine::FromRGBA8(0, 0, 0, 0));
}

TEST_F(Digits, AMissingCellIsSkipped) {
  NumberScore* d = Display(3, false);
  scene->DestroyImmediate(d->number[1]->gameObject());
  d->Score(123);
  // The 2 belonged to the destroyed cell and is lost; the other digits keep their own cells and do
  // not close up.
  EXPECT_EQ(d->Displayed(), "13");
}

// The clock routine on a heads-up display whose start sequence is kept out of the way.
class Clock : public Digits {
 protected:
  Clock() {
    // The provider reads the member at each call, so a test moves the clock just by changing now.
    engine::Time::SetNowProvider([this] { return now; });
    engine::GameObject* hud = scene->CreateObject("HUD");
    gui = hud->AddComponent<GUIManager>();
    gui->enabled(false);  // no start sequence; routines still run
    gui->hour = Display(2, false, hud);
    gui->minute = Display(2, false, hud);
    auto* dot = hud->CreateChild("dot")->AddComponent<engine::ShapeRenderer>();
    dot->color(engine::Color{1.f, 1.f, 1.f, 1.f});
    gui->dot = dot;
  }
  void Start() { gui->StartCoroutine(gui->Timer()); }
  engine::Color Dot() const { return gui->dot->color(); }

  engine::DateTime now{2024, 5, 6, 12, 5, 0};
  GUIManager* gui = nullptr;
};

TEST_F(Clock, ShowsTheHourModulo12AndTwoDigitMinutes) {
  struct Case {
    int hour, minute;
    const char* h;
    const char* m;
  };
  // The hour is taken modulo 12, so noon and midnight both show 0 and 23 shows 11. A one-digit
  // hour leaves an unlit cell in front, while minutes get a leading zero.
  for (Case c : {Case{12, 5, "_0", "05"}, Case{0, 5, "_0", "05"}, Case{23, 59, "11", "59"}, Case{9, 0, "_9", "00"},
                 Case{13, 10, "_1", "10"}}) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    now.hour = c.hour;
    now.minute = c.minute;
    Start();  // the first pass shows the time at once
    EXPECT_EQ(gui->hour->Displayed(), c.h);
    EXPECT_EQ(gui->minute->Displayed(), c.m);
    // Stops the running routine so that the next case does not have two of them writing to the
    // same displays.
    gui->StopAllCoroutines();
  }
}

TEST_F(Clock, KeepsTickingAndBlinkingOnRealTimeWhileTheGameIsFrozen) {
  engine::Time::timeScale(0.f);
  Start();
  const engine::Color black{0.f, 0.f, 0.f, 1.f};
  EXPECT_EQ(Dot(), (engine::Color{1.f, 1.f, 1.f, 1.f}));  // the first pass does not toggle

  now.minute = 6;
  // At 60 frames per second, 59 steps fall just short of a second, so the new minute must not show
  // yet.
  driver->Step(59);
  EXPECT_EQ(gui->minute->Displayed(), "05");
  driver->Step(1);  // one real second
  EXPECT_EQ(Dot(), black);  // any colour but black becomes black at the first toggle
  EXPECT_EQ(gui->minute->Displayed(), "06");

  driver->Step(60);
  // From black the separator goes to the faint colour, and the next toggle brings it back to
  // black.
  EXPECT_EQ(Dot(), NumberScore::HIDE_COLOR);
  now.hour = 23;
  driver->Step(60);
  EXPECT_EQ(Dot(), black);
  EXPECT_EQ(gui->hour->Displayed(), "11");
  EXPECT_EQ(engine::Time::time(), 0.0);  // scaled time never moved
}

TEST_F(Clock, ASeparatorNearlyBlackCountsAsBlack) {
  // Black is matched with a tolerance, so the first toggle already goes to the faint colour; a
  // white separator would have turned black first.
  gui->dot->color(engine::Color{0.001f, 0.f, 0.f, 0.999f});
  Start();
  driver->Step(60);
  EXPECT_EQ(Dot(), NumberScore::HIDE_COLOR);
}

}  // namespace

namespace {

// The ranking and the options panel's values: a faint 8 at every place, the lit digits drawn
// over theirs, as on the LCD's own displays.
TEST(UnlitBack, FaintEightsAtEveryPlace) {
  // The second argument does not shorten the result: a value of 3 digits in 10 places still has 10
  // eights behind it.
  EXPECT_EQ(UnlitBack::Pattern(10, 3), "8888888888");
  EXPECT_EQ(UnlitBack::Pattern(2, 1), "88");
  EXPECT_EQ(UnlitBack::Pattern(2, 0), "88");
  EXPECT_EQ(UnlitBack::Pattern(10, 12), "8888888888");  // never more cells than it has
}

}  // namespace
