/*
 * These tests check small screen components one at a time: pressed faces, captions, camera
 * fitting, a scroll list and translated labels. Most run in a bare scene, where an input event is
 * queued on the loop, a headless driver steps a frame and the event system passes it to the
 * component that is hit; others call the component's methods directly. DrawnWidgets adds an
 * offscreen renderer to measure text and read pixels. The last test builds the real game scene
 * instead and looks for the labels there. Screen, store, fonts, scheduler and localization table
 * are process-wide, so the fixtures reset them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/Localization.h"
#include "content/SceneBuilder.h"
#include "engine/Camera.h"
#include "engine/Drawable.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Graphics.h"
#include "engine/InputEvent.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Toggle.h"
#include "screen/CameraPixelPerfect2D.h"
#include "screen/CameraPixelPerfect3D.h"
#include "screen/LocalizationUILabel.h"
#include "screen/HoverCaption.h"
#include "screen/ToggleCaption.h"
#include "screen/PressedFace.h"
#include "screen/ScrollRectEx.h"
#include "services/ConfigManager.h"
#include "services/DataManager.h"
#include "session/StoreKeys.h"
#include "support/GameFixture.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// Compares exactly, which suits positions that are assigned as they are. Computed positions are
// checked with a tolerance instead.
bool Same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A bare scene with the frame loop and the pointer router over a 720x1280 screen.
class Widgets : public ::testing::Test {
 protected:
  // The static state is put in order first and the router is made last, on a loop that is already
  // constructed as a member.
  Widgets() {
    engine::Screen::Set(720, 1280);
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    engine::Prefs::Current().Open(":memory:");
    ConfigManager::localizationTable.reset();
    events = std::make_unique<engine::EventSystem>(loop, engine::View2D{});
  }
  // The router goes first, while everything it may use is still there. The scene is a member and
  // is destroyed only after this body, so its components must cope with fonts and resources being
  // cleared and the store being closed.
  ~Widgets() override {
    events.reset();
    engine::RenderContext::Set(nullptr, {});
    engine::FontLibrary::Clear();
    engine::Scheduler::Get().Clear();
    engine::Resources::Clear();
    ConfigManager::localizationTable.reset();
    engine::Prefs::Current().Close();
    engine::Screen::Set(720, 1280);
  }
  // A pointer event at a design position (y up), delivered in the next frame.
  void Pointer(engine::InputEvent::Type type, Vec2 world) {
    engine::InputEvent e{};
    e.type = type;
    e.x = world.x;
    // Input events count y downwards from the top: the design point (200, 200) is sent as (200,
    // 1080).
    e.y = 1280.f - world.y;
    loop.PushEvent(e);
    driver.Step(1);
  }

  // The order of these members matters: the loop refers to the scene, the driver to the loop, and
  // destruction runs the other way round.
  engine::Scene scene;
  engine::Engine loop{scene};
  engine::HeadlessDriver driver{loop};
  std::unique_ptr<engine::EventSystem> events;
};

TEST_F(Widgets, QuilloxButtonSinksWhileHeldAndRisesWhenThePointerSlidesOff) {
  GameObject* button = scene.CreateObject("button");
  button->localPosition({200.f, 200.f, 0.f});
  GameObject* face = button->CreateChild("Face");
  // The face has no shape of its own here. This one on the button is what the pointer hits: (200,
  // 200) and (210, 190) lie inside it, (500, 500) outside.
  auto* hit = button->AddComponent<engine::ShapeRenderer>();
  hit->size = {100.f, 100.f};
  hit->raycastTarget = true;
  auto* q = button->AddComponent<PressedFace>();
  q->normalPosition = {0.f, 0.f, 0.f};
  q->pressPosition = {0.f, -6.f, 0.f};
  using T = engine::InputEvent::Type;

  // Hovering without a press moves nothing.
  face->localPosition({9.f, 9.f, 0.f});
  Pointer(T::PointerMove, {200.f, 200.f});
  Pointer(T::PointerMove, {500.f, 500.f});
  EXPECT_TRUE(Same(face->localPosition(), {9.f, 9.f, 0.f}));

  Pointer(T::PointerDown, {200.f, 200.f});
  EXPECT_TRUE(Same(face->localPosition(), q->pressPosition));
  Pointer(T::PointerMove, {500.f, 500.f});  // slides off: rises
  EXPECT_TRUE(Same(face->localPosition(), q->normalPosition));
  Pointer(T::PointerMove, {210.f, 190.f});  // comes back: sinks again
  EXPECT_TRUE(Same(face->localPosition(), q->pressPosition));
  Pointer(T::PointerMove, {500.f, 500.f});
  // The release is delivered outside the shape and must still end the press. Otherwise the next
  // entry would sink the face again with no finger down.
  Pointer(T::PointerUp, {500.f, 500.f});  // released outside
  EXPECT_FALSE(q->pressed());
  Pointer(T::PointerMove, {200.f, 200.f});  // entering again after the release
  EXPECT_TRUE(Same(face->localPosition(), q->normalPosition));
  Pointer(T::PointerMove, {500.f, 500.f});
  EXPECT_TRUE(Same(face->localPosition(), q->normalPosition));
}

TEST_F(Widgets, HoverCaptionFollowsThePointer) {
  GameObject* button = scene.CreateObject("button");
  GameObject* caption = button->CreateChild("Caption");
  caption->localPosition({1.f, 2.f, 3.f});
  auto* q = button->AddComponent<HoverCaption>();
  q->text = caption;
  q->normalPos = {0.f, 4.f};
  q->pressPos = {0.f, -2.f};
  // The handlers are called directly, without a pointer. The caption starts at z = 3 and ends at z
  // = 0, because the whole position is replaced and not only x and y.
  q->OnEnterButton();
  EXPECT_TRUE(Same(caption->localPosition(), {0.f, -2.f, 0.f}));
  q->OnExitButton();
  EXPECT_TRUE(Same(caption->localPosition(), {0.f, 4.f, 0.f}));
}

TEST_F(Widgets, ToggleCaptionMovesTheCaptionWhenCodeSetsTheToggle) {
  GameObject* o = scene.CreateObject("toggle");
  auto* toggle = o->AddComponent<engine::Toggle>();
  int handled = 0;
  toggle->onValueChanged = [&](bool) { ++handled; };
  GameObject* caption = o->CreateChild("Caption");
  auto* q = o->AddComponent<ToggleCaption>();
  q->toggle = toggle;
  q->text = caption;
  q->normalPos = {10.f, 0.f};
  q->pressPos = {10.f, -5.f};
  // The toggle's handler was assigned before this call, and the count below shows that listening
  // adds to it and does not replace it.
  q->Listen();  // set up after its fields, as content does

  toggle->isOn(true);
  EXPECT_TRUE(Same(caption->localPosition(), {10.f, -5.f, 0.f}));
  EXPECT_EQ(handled, 1);  // the toggle's own handler still runs
  toggle->SetIsOnWithoutNotify(false);  // no change reported: the caption stays
  EXPECT_TRUE(Same(caption->localPosition(), {10.f, -5.f, 0.f}));
  // The silent step left the toggle off, so this is a real change again: the count goes from 1 to
  // 2 here and to 3 with the next line.
  toggle->isOn(true);
  toggle->isOn(false);
  EXPECT_TRUE(Same(caption->localPosition(), {10.f, 0.f, 0.f}));
  EXPECT_EQ(handled, 3);
  q->Listen();  // a second call does not listen twice
  toggle->isOn(true);
  EXPECT_EQ(handled, 4);
}

TEST_F(Widgets, CameraPixelPerfect2DFitsTheWidthOrTheHeight) {
  struct Case {
    int w, h;
    bool fitWidth, fitHeight;
    float desired, size;
  };
  // The size is half the view's height at 100 pixels to a unit. Fitting the width takes 640 * 1000
  // / 500 / 200 = 6.4, fitting the height 640 / 200 = 3.2. With both set the height wins, and with
  // neither the size is 0.
  for (Case c : {Case{500, 1000, true, false, 640.f, 6.4f}, Case{500, 1000, true, true, 640.f, 3.2f},
                 Case{500, 1000, false, true, 640.f, 3.2f}, Case{500, 1000, false, false, 640.f, 0.f},
                 Case{720, 1280, true, false, 720.f, 6.4f}, Case{1000, 500, true, false, 640.f, 1.6f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine::Screen::Set(c.w, c.h);
    GameObject* o = scene.CreateObject("camera");
    auto* camera = o->AddComponent<engine::Camera>();
    auto* fit = o->AddComponent<CameraPixelPerfect2D>();
    fit->fitWidth = c.fitWidth;
    fit->fitHeight = c.fitHeight;
    fit->designPixels = c.desired;
    // The component does its work in the frame loop, so the fields set above are in place before
    // it reads them.
    driver.Step(1);
    EXPECT_NEAR(camera->orthographicSize, c.size, 1e-5f);
    // Removes this camera at once, so the next case steps a scene with only its own.
    scene.DestroyImmediate(o);
  }
}

TEST_F(Widgets, CameraPixelPerfect3DDerivesTheFieldOfViewOrThePosition) {
  // Defaults, camera at z = 0: the plane at z = 10 fills 12.8 units.
  GameObject* a = scene.CreateObject("a");
  auto* camA = a->AddComponent<engine::Camera>();
  a->AddComponent<CameraPixelPerfect3D>();

  // From the field of view: the camera moves back until the plane fills the view; its parent's
  // transform is allowed for.
  GameObject* parent = scene.CreateObject("parent");
  parent->localPosition({3.f, 4.f, 5.f});
  parent->localScale({2.f, 2.f, 2.f});
  GameObject* b = parent->CreateChild("b");
  auto* camB = b->AddComponent<engine::Camera>();
  camB->fieldOfView = 60.f;
  auto* fitB = b->AddComponent<CameraPixelPerfect3D>();
  // The field of view is calculated by default, as camera a shows, so it has to be switched off
  // here. Camera c below leaves it on and gets both calculations.
  fitB->calculateFieldOfViewByPosition = false;
  fitB->calculatePositionByFieldOfView = true;

  // Both: the field of view comes back unchanged from the position just computed.
  GameObject* c = scene.CreateObject("c");
  auto* camC = c->AddComponent<engine::Camera>();
  camC->fieldOfView = 60.f;
  c->AddComponent<CameraPixelPerfect3D>()->calculatePositionByFieldOfView = true;

  driver.Step(1);
  // Half of 12.8 units over a distance of 10 is 0.64, and twice its arc tangent is about 65.2
  // degrees.
  EXPECT_NEAR(camA->fieldOfView, 2.0 * std::atan(1280.0 / 2000.0) * 180.0 / 3.14159265358979, 1e-3);
  EXPECT_NEAR(camA->fieldOfView, 65.2, 0.05);
  // At 60 degrees the plane's half height of 6.4 needs a distance of 6.4 / tan(30°), about 11.09,
  // so the camera stands at z of about -1.09.
  const float z = 10.f - 1280.f / (200.f * std::tan(30.f * 0.017453292f));
  // These are world positions. Under a parent at (3, 4, 5) with scale 2, reaching x = 0 takes a
  // local x of (0 - 3) / 2 = -1.5; a result written as a local position would land elsewhere.
  EXPECT_NEAR(b->position().x, 0.f, 1e-5f);
  EXPECT_NEAR(b->position().y, 0.f, 1e-5f);
  EXPECT_NEAR(b->position().z, z, 1e-4f);
  EXPECT_FLOAT_EQ(camB->fieldOfView, 60.f);
  EXPECT_NEAR(c->position().z, z, 1e-4f);
  EXPECT_NEAR(camC->fieldOfView, 60.f, 1e-3f);
}

// Counts the drag events an ancestor of the list receives.
class DragRecorder : public engine::Component, public engine::PointerHandler {
 public:
  int potential = 0, begin = 0, drag = 0, end = 0;
  void OnInitializePotentialDrag(const engine::PointerEvent&) override { ++potential; }
  void OnBeginDrag(const engine::PointerEvent&) override { ++begin; }
  void OnDrag(const engine::PointerEvent&) override { ++drag; }
  void OnEndDrag(const engine::PointerEvent&) override { ++end; }
};

TEST_F(Widgets, ScrollRectExRoutesCrossDragsByTheDirectionsTheViewScrolls) {
  struct Case {
    bool horizontal, vertical;
    Vec2 delta;
    bool toParent;
  };
  // Only the sizes of the two parts count, not their signs. A list that scrolls one way gives up a
  // drag whose other part is strictly larger; one that scrolls both ways keeps everything; one
  // that scrolls neither way gives up all but the exact diagonal.
  for (Case c : {Case{false, true, {20.f, 5.f}, true}, Case{false, true, {-20.f, 5.f}, true},
                 Case{false, true, {5.f, 20.f}, false}, Case{false, true, {10.f, -10.f}, false},
                 Case{true, false, {20.f, 5.f}, false}, Case{true, false, {5.f, -20.f}, true},
                 Case{true, false, {10.f, 10.f}, false}, Case{true, true, {20.f, 5.f}, false},
                 Case{true, true, {5.f, 20.f}, false}, Case{false, false, {1.f, 0.f}, true},
                 Case{false, false, {0.f, 1.f}, true}, Case{false, false, {3.f, 3.f}, false}}) {
    EXPECT_EQ(ScrollRectEx::RouteToParent(c.horizontal, c.vertical, c.delta), c.toParent)
        << c.horizontal << c.vertical << " " << c.delta.x << "," << c.delta.y;
  }
}

TEST_F(Widgets, AVerticalScrollRectExHandsSidewaysDragsToItsAncestors) {
  GameObject* page = scene.CreateObject("page");
  auto* pageRecorder = page->AddComponent<DragRecorder>();
  GameObject* holder = page->CreateChild("holder");
  auto* holderRecorder = holder->AddComponent<DragRecorder>();
  ScrollRectEx* list = ScrollRectEx::Create(holder, "list", {360.f, 640.f}, {300.f, 400.f});
  list->contentHeight = 1200.f;
  ASSERT_TRUE(list->content);
  // Half of the window's height of 400, measured from its middle.
  EXPECT_FLOAT_EQ(list->content->localPosition().y, 200.f);  // rows start at the window's top

  // Builds an event from a design position: the first pair is the screen position with y down, the
  // second the design position with y up. The delta follows the screen, so a finger moving up has
  // a negative dy.
  auto at = [](float x, float y, float dx, float dy) {
    return engine::PointerEvent{{x, 1280.f - y}, {x, y}, {dx, dy}};
  };
  // Mostly sideways: the ancestors get the whole drag, the list stays put.
  list->OnPointerDown(at(360.f, 640.f, 0.f, 0.f));
  list->OnInitializePotentialDrag(at(360.f, 640.f, 0.f, 0.f));
  list->OnBeginDrag(at(380.f, 645.f, 20.f, -5.f));
  EXPECT_TRUE(list->routingToParent());
  // This step is more upright than sideways, 55 against 40, and still goes to the ancestors: the
  // route is chosen when the drag begins and holds until it ends.
  list->OnDrag(at(420.f, 700.f, 40.f, -55.f));
  list->OnEndDrag(at(420.f, 700.f, 0.f, 0.f));
  EXPECT_FALSE(list->routingToParent());
  for (DragRecorder* r : {pageRecorder, holderRecorder}) {
    EXPECT_EQ(r->potential, 1);
    EXPECT_EQ(r->begin, 1);
    EXPECT_EQ(r->drag, 1);
    EXPECT_EQ(r->end, 1);
  }
  EXPECT_FLOAT_EQ(list->offset(), 0.f);

  // Mostly upright: the list scrolls with the finger from where it pressed, and the ancestors
  // only hear of the potential drag.
  list->OnPointerDown(at(360.f, 640.f, 0.f, 0.f));
  list->OnInitializePotentialDrag(at(360.f, 640.f, 0.f, 0.f));
  list->OnBeginDrag(at(362.f, 660.f, 2.f, -20.f));
  EXPECT_FALSE(list->routingToParent());
  list->OnDrag(at(362.f, 710.f, 0.f, -50.f));
  list->OnEndDrag(at(362.f, 710.f, 0.f, 0.f));
  // Counted from the press at 640 to 710. Counting from where the drag began, at 660, would give
  // only 50.
  EXPECT_FLOAT_EQ(list->offset(), 70.f);
  // The potential drag comes before a direction is known, so the ancestors hear of it in both
  // runs, while their other counts stay at 1.
  EXPECT_EQ(pageRecorder->potential, 2);
  EXPECT_EQ(pageRecorder->begin, 1);
  EXPECT_EQ(pageRecorder->drag, 1);
  EXPECT_EQ(pageRecorder->end, 1);

  // Exactly diagonal stays with the list.
  list->OnBeginDrag(at(372.f, 720.f, 10.f, -10.f));
  EXPECT_FALSE(list->routingToParent());
}

// Tab-separated text: the first row names the key column, the second holds the column names. A
// language number is the column's place after the key, counted from 0, so 0 is US, 4 is TH and 15
// is KO.
const char* kTable =
    "primaryKeyName\tid\n"
    "id\tUS\tID\tBR\tES\tTH\tFR\tRU\tVN\tAR\tCN\tPT\tRO\tAF\tSR\tJP\tKO\n"
    "GREETING\tHello there\tHalo\tOlá\tHola\tสวัสดี\tSalut\tПривет\tXin chào\tمرحبا\t你好\tOlá\tSalut\tHallo\tZdravo\t"
    "こんにちは\t안녕하세요\n";

// The table loaded as the game loads it, so a DataManager starting later reads the same one.
void LoadTable() {
  // The text has to be registered before the load, which looks it up under this path.
  engine::Resources::RegisterText(ConfigManager::kLocalizationTablePath, kTable);
  ConfigManager::localizationTable = ConfigManager::LoadLocalizationTable();
}

TEST_F(Widgets, ALabelLooksItsTextUpAtEveryShowingInItsLanguagesFont) {
  LoadTable();
  const std::string base = engine::Graphics::FindFont("DejaVuSans-Bold");
  GameObject* o = scene.CreateObject("label");
  // Inactive while the label is added and its language chosen, so each lookup happens at a showing
  // made by the loop below.
  o->SetActive(false);
  auto* text = o->AddComponent<engine::Text>();
  text->fontPath = base;
  o->AddComponent<LocalizationUILabel>("GREETING", true);

  struct Case {
    int language;
    const char* shown;
    const char* face;  // part of the font file's name; "" for the label's own
  };
  // The order matters: Russian after Thai, and Vietnamese after Korean, show that the label
  // returns to its own font once another was borrowed. The language -1 falls back to the text of
  // language 0.
  for (Case c : {Case{0, "HELLO THERE", ""}, Case{4, "สวัสดี", "NotoSansThai-Bold"}, Case{6, "ПРИВЕТ", ""},
                 Case{8, "مرحبا", "NotoSansArabic-Bold"}, Case{9, "你好", "DroidSansFallback"},
                 Case{15, "안녕하세요", "NanumGothicBold"}, Case{7, "XIN CHÀO", ""}, Case{-1, "HELLO THERE", ""}}) {
    SCOPED_TRACE(c.language);
    DataManager::instance()->languageID(c.language);
    o->SetActive(true);
    EXPECT_EQ(text->text(), c.shown);
    if (*c.face) EXPECT_NE(text->fontPath.find(c.face), std::string::npos) << text->fontPath;
    else EXPECT_EQ(text->fontPath, base);
    o->SetActive(false);
  }
}

TEST_F(Widgets, ALabelShownBeforeTheTableFillsItselfOnceTheTableIsThere) {
  GameObject* o = scene.CreateObject("label");
  auto* text = o->AddComponent<engine::Text>();
  text->text("placeholder");
  // The object is active, so the label acts at once and blanks the placeholder while it has no
  // table.
  auto* label = o->AddComponent<LocalizationUILabel>("GREETING");
  EXPECT_EQ(text->text(), "");  // nothing to show yet
  EXPECT_FALSE(label->isUpper);
  driver.Step(2);
  EXPECT_EQ(text->text(), "");
  LoadTable();
  // The object is not hidden and shown again here: the waiting label has to notice the table by
  // itself within a frame.
  driver.Step(1);
  EXPECT_EQ(text->text(), "Hello there");
}

TEST_F(Widgets, UpperCaseCoversTheLettersOfEveryLanguageOfTheTable) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Works on whole letters, not bytes, with one letter for one letter: ß stays as it is, and
  // scripts without capitals pass through unchanged. An empty string gives an empty string.
  for (Case c : {Case{"next level-up?", "NEXT LEVEL-UP?"}, Case{"é à ç ñ ü ÿ", "É À Ç Ñ Ü Ÿ"},
                 Case{"straße", "STRAßE"}, Case{"ёжик щ", "ЁЖИК Щ"}, Case{"tiếp theo đặt lại", "TIẾP THEO ĐẶT LẠI"},
                 Case{"ư ơ ộ ữ", "Ư Ơ Ộ Ữ"}, Case{"ș ț ă î â", "Ș Ț Ă Î Â"}, Case{"č ć š ž đ", "Č Ć Š Ž Đ"},
                 Case{"'n kleur", "'N KLEUR"}, Case{"ความเร็ว", "ความเร็ว"}, Case{"مرحبا", "مرحبا"},
                 Case{"スピード速度", "スピード速度"}, Case{"ａｂｃ", "ＡＢＣ"}, Case{"", ""}}) {
    EXPECT_EQ(LocalizationUILabel::ToUpper(c.in), c.out) << c.in;
  }
}

// Drawing for real: long texts shrink to their room, and Arabic comes out right to left, joined.
class DrawnWidgets : public Widgets {
 protected:
  // The renderer is initialised before it is published, as the context holds only a pointer to it.
  DrawnWidgets() {
    graphics.InitOffscreen(720, 1280);
    engine::RenderContext::Set(&graphics, engine::View2D{});
  }
  // Runs before the graphics member is destroyed. The base class clears the same things, but only
  // afterwards, when the renderer that the fonts were loaded with is gone.
  ~DrawnWidgets() override {
    engine::RenderContext::Set(nullptr, {});
    engine::FontLibrary::Clear();
  }
  engine::Graphics graphics;
};

TEST_F(DrawnWidgets, ALabelWiderThanItsRoomIsDrawnSmallerThenOnTwoLines) {
  LoadTable();
  GameObject* o = scene.CreateObject("label");
  auto* text = o->AddComponent<engine::Text>();
  text->fontPath = engine::Graphics::FindFont("DejaVuSans-Bold");
  text->fontSize = 30.f;
  o->SetActive(false);
  auto* label = o->AddComponent<LocalizationUILabel>("GREETING", true);
  const engine::Font* font = engine::FontLibrary::Get(graphics, text->fontPath, 30);
  ASSERT_NE(font, nullptr);
  // The room is derived from the width measured at size 30, so the test does not depend on the
  // font's exact metrics.
  const float wide = graphics.MeasureText(*font, "HELLO THERE").x;
  // A little too wide: smaller, on one line.
  label->maxWidth = wide * 0.85f;
  o->SetActive(true);
  EXPECT_LT(text->fontSize, 30.f);
  EXPECT_GE(text->fontSize, 30.f * LocalizationUILabel::kFloorShare);
  EXPECT_EQ(text->text(), "HELLO THERE");
  // The library takes whole sizes, so the fitted size is cut to an integer for measuring, and the
  // check allows two pixels over the room.
  const engine::Font* fitted = engine::FontLibrary::Get(graphics, text->fontPath, static_cast<int>(text->fontSize));
  EXPECT_LE(graphics.MeasureText(*fitted, "HELLO THERE").x, wide * 0.85f + 2.f);

  // Far too wide for the floor size: two lines, broken at the space.
  label->maxWidth = 80.f;
  // The width is taken into account at a showing, so the label has to be hidden and shown after
  // each change.
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(text->text(), "HELLO\nTHERE");
  fitted = engine::FontLibrary::Get(graphics, text->fontPath, static_cast<int>(text->fontSize));
  EXPECT_LE(graphics.MeasureText(*fitted, "HELLO").x, 82.f);
  EXPECT_LE(graphics.MeasureText(*fitted, "THERE").x, 82.f);

  label->maxWidth = 1000.f;  // room enough: its own size and one line again at the next showing
  o->SetActive(false);
  o->SetActive(true);
  // Back to exactly 30: fitting starts from the label's own size each time and not from the last
  // shrunken one.
  EXPECT_FLOAT_EQ(text->fontSize, 30.f);
  EXPECT_EQ(text->text(), "HELLO THERE");
}

// The ink of a white-on-black rendering: the leftmost and rightmost columns, and the top row of
// the ink in each half between them.
struct Ink {
  // A left of -1 means that no ink was found. The tops start far below any real row, so the first
  // lit pixel replaces them.
  int left = -1, right = -1, topOfLeftHalf = 1 << 20, topOfRightHalf = 1 << 20;
};
// Draws the text alone on a cleared target and reads it back. Only the red channel is tested,
// which is enough for white on black, and only the top 200 rows are searched.
Ink InkOf(engine::Graphics& g, const engine::Font& font, const std::string& text) {
  g.Clear({0.f, 0.f, 0.f, 1.f});
  g.DrawText(font, text, 20.f, 20.f, {1.f, 1.f, 1.f, 1.f});
  std::vector<std::uint8_t> rgb;
  int w = 0, h = 0;
  g.ReadPixelsRGB(rgb, w, h);
  Ink ink;
  auto lit = [&](int x, int y) { return rgb[size_t((y * w + x) * 3)] > 128; };
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < 200 && y < h; ++y)
      if (lit(x, y)) {
        if (ink.left < 0) ink.left = x;
        ink.right = x;
      }
  const int mid = (ink.left + ink.right) / 2;
  // Needs the middle found by the first pass, hence a second one. Without ink the loop starts at
  // -1 and ends at once, so no pixel is read out of range.
  for (int x = ink.left; x >= 0 && x <= ink.right; ++x)
    for (int y = 0; y < 200 && y < h; ++y)
      if (lit(x, y)) {
        int& top = x < mid ? ink.topOfLeftHalf : ink.topOfRightHalf;
        if (y < top) top = y;
        // Rows are scanned from the top, so the first lit pixel is the highest in its column.
        break;
      }
  return ink;
}

TEST_F(DrawnWidgets, ArabicIsShapedRightToLeftWithItsLettersJoined) {
  const std::string path = engine::Graphics::FindFont("NotoSansArabic-Bold");
  ASSERT_FALSE(path.empty());
  engine::Font font = graphics.LoadFont(path, 64);
  ASSERT_TRUE(font.Valid());
  // Joined, three behs take their narrow initial, medial and final forms.
  const float joined = graphics.MeasureText(font, "\u0628\u0628\u0628").x;
  const float apart = 3.f * graphics.MeasureText(font, "\u0628").x;
  // Three letters that were merely set side by side would measure about as much as three single
  // ones, so a fifth less shows the joined forms.
  EXPECT_LT(joined, apart * 0.8f);
  // Alef, space, beh: the tall alef is read first, so it stands on the right.
  Ink ink = InkOf(graphics, font, "\u0627 \u0628");
  // A blank drawing would leave the tops at their start values and make the comparison below
  // meaningless.
  ASSERT_GE(ink.left, 0);
  // Rows count downwards, so the smaller top is the taller letter: the right half must reach more
  // than 10 rows higher.
  EXPECT_LT(ink.topOfRightHalf + 10, ink.topOfLeftHalf);
}

// The real scene: every label of the table is on its object and shows the chosen language.
class LocalizedScene : public GameFixture {};

// Walks the tree depth first. The multiset keeps an id once for each label that carries it.
void CollectLabels(const GameObject* o, std::multiset<std::string>& ids) {
  if (auto* l = o->GetComponent<LocalizationUILabel>()) ids.insert(l->Id());
  for (size_t i = 0; i < o->childCount(); ++i) CollectLabels(o->GetChild(i), ids);
}

TEST_F(LocalizedScene, EveryLabelOfTheTableIsOnTheScreenInTheChosenLanguage) {
  // Stored before the build, so the start-up reads it. Number 4 is Thai, which the texts below
  // expect.
  engine::Prefs::Current().SetInt(store_keys::LanguageId.name, 4);
  Build();
  std::multiset<std::string> ids;
  for (size_t i = 0; i < scene->rootCount(); ++i) CollectLabels(scene->GetRoot(i), ids);
  for (const LocalizedLabel& entry : LocalizedLabels())
    EXPECT_GT(ids.count(std::string(entry.id)), 0u) << entry.path << " has no label";

  Step(1);  // DataManager has loaded the table; the HUD labels fill themselves
  auto textOf = [&](const char* name) {
    GameObject* o = build::FindDeep(scene->GetRoot(0), name);
    // Goes on through the roots only until the name is found. An object that is missing, or one
    // without a text, gives null.
    for (size_t i = 0; !o && i < scene->rootCount(); ++i) o = build::FindDeep(scene->GetRoot(i), name);
    return o ? o->GetComponent<engine::Text>() : nullptr;
  };
  ASSERT_NE(textOf("NextLabel"), nullptr);
  EXPECT_EQ(textOf("NextLabel")->text(), "ถัดไป");
  EXPECT_NE(textOf("NextLabel")->fontPath.find("NotoSansThai"), std::string::npos);
  EXPECT_EQ(textOf("rotateCaption")->text(), "หมุน");
  // The score caption is the game's own text.
  EXPECT_EQ(gui().scoreLabel->gameObject()->GetComponent<LocalizationUILabel>(), nullptr);

  StartToReady();
  // The panel's captions are checked only after it has been opened, since a label looks its text
  // up when it is shown.
  gm().OnOptionsButtonClick();
  Step(2);
  ASSERT_NE(textOf("optionToggleCaption"), nullptr);
  EXPECT_EQ(textOf("optionToggleCaption")->text(), "ตั้งค่า");
  EXPECT_EQ(textOf("okButtonCaption")->text(), "ตกลง");
}

}  // namespace
