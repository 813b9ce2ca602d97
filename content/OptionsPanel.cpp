#include "content/OptionsPanel.h"

#include <functional>
#include <string>

#include "content/CellSprites.h"
#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "engine/ColorPicker.h"
#include "engine/Device.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "screen/GUIManager.h"
#include "screen/LocalizedSwitch.h"
#include "screen/NumberScore.h"
#include "screen/Option.h"
#include "engine/Redraw.h"
#include "services/DataManager.h"
#include "services/UtilExtension.h"
#include "services/Locale.h"
#include "session/GameManager.h"

using engine::GameObject;
using engine::Vec2;
using Kind = engine::ShapeRenderer::Kind;

namespace {

// Panel coordinates: design x and y from the top of the screen, relative to the screen centre
// (the point the panel's upper part scales about on unusual screen shapes).
Vec2 P(float x, float yFromTop) { return {x - look::kDesignWidth * 0.5f, look::kDesignHeight * 0.5f - yFromTop}; }

constexpr engine::Color kDim{0.f, 0.f, 0.f, 0.55f};
constexpr engine::Color kShade{0.f, 0.f, 0.f, 0.42f};  // over a tab that is not chosen

engine::WidgetStyle Style() {
  engine::WidgetStyle s;
  s.ink = look::kInk;
  s.paper = look::kPanel;
  s.faint = engine::Color{0.f, 0.f, 0.f, 0.16f};
  s.focus = look::kButtonBig;
  s.fontPath = build::LabelFont(true);
  s.fontSize = 26.f;
  return s;
}

// Swallows pointer events so what lies under a panel cannot be pressed through it.
class Blocker : public engine::Component, public engine::PointerHandler {};

// Panels over panels dim less, so the stack does not go black. The dim reaches well past the
// design, so the bars beside or above a fitted console are dimmed (and blocked) too.
constexpr float kDimReach = 8.f;
void Dim(GameObject* panel, float alpha = kDim.a) {
  GameObject* dim = build::Child(panel, "Dim", P(360.f, 640.f));
  build::Shape(dim, Kind::Rect, {look::kDesignWidth * kDimReach, look::kDesignHeight * kDimReach},
               engine::Color{0.f, 0.f, 0.f, alpha})
      ->raycastTarget = true;
  dim->AddComponent<Blocker>();
}

GameObject* Box(GameObject* panel, const char* name, float yFromTop, Vec2 size) {
  GameObject* box = build::Child(panel, name, P(360.f, yFromTop));
  auto* face = build::Shape(box, Kind::RoundedRect, size, look::kBezel);
  face->radius = 16.f;
  face->raycastTarget = true;  // presses on the box stay in the box
  box->AddComponent<Blocker>();
  return box;
}

// The keyboard serves the panel's widgets while it is open; last child, so its ring is on top.
void Keyboard(GameObject* panel) { panel->CreateChild("Keyboard")->AddComponent<engine::KeyboardNavigation>(); }

// A thumb-sized console key with a caption; its object name is what scripts click.
GameObject* Key(GameObject* parent, const char* name, Vec2 at, Vec2 size, std::string_view caption,
                std::function<void()> onClick, engine::Color face = look::kButtonBig, float fontSize = 26.f) {
  GameObject* b = build::Child(parent, name, at);
  build::Shape(build::Child(b, "Shadow", {0.f, -4.f}), Kind::RoundedRect, size, engine::Color{0.f, 0.f, 0.f, 0.3f})
      ->radius = 12.f;
  auto* shape = build::Shape(build::Child(b, "Face", {0.f, 0.f}), Kind::RoundedRect, size, face);
  shape->radius = 12.f;
  shape->raycastTarget = true;
  build::Label(b, std::string(name) + "Caption", {0.f, 0.f}, caption, fontSize, look::kInk, engine::Align::Center,
               size.x);
  b->AddComponent<engine::Button>()->onClick = std::move(onClick);
  return b;
}

// Left- and right-aligned texts are placed by their edge (a zero width keeps them there at any scale).
engine::Text* Left(GameObject* parent, std::string name, Vec2 at, std::string_view text, float size,
                   engine::Color color = look::kInk, bool bold = true) {
  return build::Label(parent, std::move(name), at, text, size, color, engine::Align::Left, 0.f, bold);
}

// A right-aligned digit text over faint 8s in the `cells` positions it does not fill (none: no back).
engine::Text* Digits(GameObject* parent, std::string name, Vec2 rightEdge, std::string_view text, float size,
                     size_t cells) {
  engine::Text* back = nullptr;
  if (cells > 0) {
    back = build::Segment(parent, name + "Back", rightEdge, UnlitBack::Pattern(cells, text.size()), size,
                          NumberScore::HIDE_COLOR, engine::Align::Right);
    back->size = {0.f, size};
  }
  engine::Text* t = build::Segment(parent, std::move(name), rightEdge, text, size, look::kInk, engine::Align::Right);
  t->size = {0.f, size};
  if (back) {
    auto* follow = back->gameObject()->AddComponent<UnlitBack>();
    follow->lit = t;
    follow->cells = cells;
  }
  return t;
}

void Divider(GameObject* parent, const char* name, float yFromTop) {
  build::Shape(build::Child(parent, name, P(360.f, yFromTop)), Kind::Rect, {600.f, 3.f},
               engine::Color{0.f, 0.f, 0.f, 0.22f});
}

template <class Handler>
std::function<void()> Call(engine::Ref<Option> option, Handler handler) {
  return [option, handler] {
    if (option) (option.get()->*handler)();
  };
}

engine::Toggle* Switch(GameObject* page, const char* name, const char* caption, float yFromTop, bool sceneValue,
                       engine::Ref<Option> option, void (Option::*handler)()) {
  Left(page, std::string(name) + "Caption", P(64.f, yFromTop), caption, 26.f);
  GameObject* o = build::Child(page, name, P(578.f, yFromTop));
  auto* t = o->AddComponent<engine::Toggle>();
  t->look = engine::Toggle::Look::Switch;
  t->style = Style();
  t->style.fontSize = 22.f;
  t->size = {164.f, 54.f};
  t->SetIsOnWithoutNotify(sceneValue);
  o->AddComponent<LocalizedSwitch>();
  auto call = Call(option, handler);
  t->onValueChanged = [call](bool) { call(); };
  return t;
}

engine::Slider* NumberSlider(GameObject* page, const char* name, float yFromTop, float min, float max,
                             engine::Ref<Option> option, void (Option::*handler)()) {
  GameObject* o = build::Child(page, name, P(360.f, yFromTop));
  auto* s = o->AddComponent<engine::Slider>();
  s->style = Style();
  s->size = {600.f, 58.f};
  s->minValue = min;
  s->maxValue = max;
  s->wholeNumbers = true;
  s->SetValueWithoutNotify(min);
  auto call = Call(option, handler);
  s->onValueChanged = [call](float) { call(); };
  return s;
}

engine::Toggle* Tab(GameObject* tabs, engine::ToggleGroup* group, const char* name, const char* caption, float x,
                    engine::Ref<Option> option, void (Option::*handler)()) {
  GameObject* o = build::Child(tabs, name, P(x, 150.f));
  auto* t = o->AddComponent<engine::Toggle>();
  t->look = engine::Toggle::Look::Tab;
  t->style = Style();
  t->size = {204.f, 66.f};
  // First child: the shade over a tab that is not chosen.
  auto* shade = build::Child(o, "Shade", {0.f, 0.f})->AddComponent<engine::Image>();
  shade->size = t->size;
  shade->color(kShade);
  build::Label(o, std::string(name) + "Caption", {0.f, 0.f}, caption, 24.f, look::kInk, engine::Align::Center, 200.f);
  t->group(group);
  auto call = Call(option, handler);
  t->onValueChanged = [call](bool) { call(); };
  return t;
}

// Returns skin 11's swatch, which shows the custom pair.
engine::ShapeRenderer* BuildSettings(GameObject* page, Option& option, engine::Ref<Option> ref) {
  option.soundToggle = Switch(page, "soundToggle", "SOUND", 222.f, true, ref, &Option::OnSoundToggleChange);
  option.vibrationToggle =
      Switch(page, "vibrationToggle", "VIBRATION", 284.f, false, ref, &Option::OnVibrationToggleChange);
  option.quickdownToggle =
      Switch(page, "quickdownToggle", "QUICK DROP", 346.f, false, ref, &Option::OnQuickDownToggleChange);
  option.gestureToggle = Switch(page, "gestureToggle", "GESTURES", 408.f, false, ref, &Option::OnGestureToggleChange);
  option.autoLevelUpToggle =
      Switch(page, "autoLevelUpToggle", "AUTO LEVEL-UP", 470.f, true, ref, &Option::OnAutoLevelUpToggleChange);
  Divider(page, "Divider1", 508.f);

  Left(page, "LevelCaption", P(64.f, 542.f), "START LEVEL", 26.f);
  option.levelLabel = Digits(page, "levelLabel", P(656.f, 542.f), "0", 34.f, 2);
  option.levelSlider = NumberSlider(page, "levelSlider", 594.f, 0.f, 20.f, ref, &Option::OnChangeLevelValue);
  Left(page, "SpeedCaption", P(64.f, 652.f), "SPEED", 26.f);
  option.speedLabel = Digits(page, "speedLabel", P(656.f, 652.f), "1", 34.f, 2);
  option.speedSlider = NumberSlider(page, "speedSlider", 704.f, 1.f, 20.f, ref, &Option::OnChangeSpeedValue);
  Divider(page, "Divider2", 744.f);

  Left(page, "SkinCaption", P(64.f, 776.f), "SKIN", 26.f);
  GameObject* skins = build::Child(page, "skinRoot", {0.f, 0.f});
  option.skinRoot = skins;
  auto* group = skins->AddComponent<engine::ToggleGroup>();
  engine::ShapeRenderer* custom = nullptr;
  const std::vector<Color32> tops = GameManager::BuiltInSkinColors(true);
  const std::vector<Color32> bottoms = GameManager::BuiltInSkinColors(false);
  for (int id = 0; id <= 11; ++id) {
    float x = 110.f + static_cast<float>(id % 6) * 100.f, y = id < 6 ? 846.f : 946.f;
    GameObject* entry = build::Child(skins, std::to_string(id), P(x, y));
    GameObject* holder = build::Child(entry, "skinToggle" + std::to_string(id), {0.f, 0.f});
    auto* t = holder->AddComponent<engine::Toggle>();
    t->look = engine::Toggle::Look::Frame;
    t->style = Style();
    t->size = {92.f, 92.f};
    t->group(group);
    engine::Ref<Option> opt = ref;
    t->onValueChanged = [opt, id](bool) {
      if (opt) opt->OnSkinToggleChange(id);
    };
    // The swatch shows the console body as the skin paints it.
    auto* swatch = build::Shape(build::Child(holder, "Swatch", {0.f, 0.f}), Kind::VerticalGradient, {70.f, 70.f},
                                id < 11 ? ToColor(tops[static_cast<size_t>(id)]) : look::kPanel);
    swatch->secondColor = id < 11 ? ToColor(bottoms[static_cast<size_t>(id)]) : look::kPanel;
    if (id == 11) {
      custom = swatch;
      build::Label(holder, "CustomMark", {0.f, 0.f}, "?", 34.f, engine::Color{1.f, 1.f, 1.f, 0.9f},
                   engine::Align::Center, 70.f);
    }
  }
  Key(page, "customColorButton", P(360.f, 1056.f), {400.f, 76.f}, "CUSTOM COLOURS",
      Call(ref, &Option::OnCustomColorButtonClick));
  return custom;
}

// A small play mark, in stepped LCD cells: the row's game can be watched.
GameObject* PlayMark(GameObject* parent, Vec2 at) {
  GameObject* mark = build::Child(parent, "Watchable", at);
  for (int i = 0; i < 3; ++i)
    build::Shape(build::Child(mark, "Step" + std::to_string(i), {-7.f + 7.f * static_cast<float>(i), 0.f}), Kind::Rect,
                 {7.f, 24.f - 8.f * static_cast<float>(i)}, look::kInk);
  mark->SetActive(false);
  return mark;
}

// Returns the parent of the rows.
GameObject* BuildRanking(GameObject* page, Option& option, engine::Ref<Option> ref) {
  Left(page, "RankHead", P(64.f, 218.f), "#", 22.f);
  Left(page, "NameHead", P(140.f, 218.f), "NAME", 22.f);
  build::Label(page, "ScoreHead", P(652.f, 218.f), "SCORE", 22.f, look::kInk, engine::Align::Right, 0.f);
  Divider(page, "RankDivider", 246.f);

  constexpr float kRow = 120.f, kWindowTop = 256.f, kWindowBottom = 1112.f;
  // A name ends with an ellipsis short of the score's ten cells (0.82 of 32 units each).
  constexpr float kNameWidth = 282.f - 10.f * 0.82f * 32.f + 220.f - 16.f;
  engine::ScrollRect* list = engine::ScrollRect::Create(
      page, "scoreList", P(360.f, (kWindowTop + kWindowBottom) * 0.5f), {620.f, kWindowBottom - kWindowTop});
  list->style = Style();
  list->contentHeight = kRow * 8.f;
  list->scrollStep = kRow;
  for (int i = 0; i < 8; ++i) {
    // Rows hang down from the window's top; x is measured from the window's centre.
    GameObject* row = build::Child(list->content.get(), std::to_string(i), {0.f, -kRow * (static_cast<float>(i) + 0.5f)});
    // A press on a row with a kept game watches it.
    GameObject* press = build::Child(row, "rankingRow" + std::to_string(i), {0.f, 0.f});
    build::Shape(press, Kind::Rect, {580.f, kRow - 4.f}, engine::Color{0.f, 0.f, 0.f, 0.f})->raycastTarget = true;
    press->AddComponent<engine::Button>()->onClick = [ref, i] {
      if (ref) ref.get()->OnRankingRowClick(i);
    };
    option.rankingMarks[static_cast<size_t>(i)] = PlayMark(row, {-262.f, -38.f});
    // The rank is always lit; the score takes any 32-bit value, ten digits.
    Digits(row, "Rank", {-250.f, 0.f}, std::to_string(i + 1), 40.f, 0);
    engine::Text* name = Left(row, "Name", {-220.f, 0.f}, "---", 28.f);
    name->fontPerRun = true;
    name->maxWidth = kNameWidth;
    Digits(row, "Score", {282.f, 0.f}, "", 32.f, 10);
    build::Shape(build::Child(row, "Rule", {0.f, -kRow * 0.5f + 2.f}), Kind::Rect, {580.f, 2.f},
                 engine::Color{0.f, 0.f, 0.f, 0.12f});
  }
  return list->content.get();
}

// A tiny four-cell piece in the game's own block cell, for the cross-promotion keys; centred on
// the key with room to spare, so no cell reaches the key's rounded corners.
void PieceIcon(GameObject* parent, int shape) {
  static const int cells[5][4][2] = {{{0, 0}, {1, 0}, {2, 0}, {2, 1}}, {{0, 1}, {1, 1}, {1, 0}, {2, 0}},
                                     {{0, 0}, {1, 0}, {2, 0}, {1, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                                     {{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  constexpr float kPitch = 16.f;
  const float w = shape == 4 ? 4.f : (shape == 3 ? 2.f : 3.f);
  const float h = shape == 4 ? 1.f : 2.f;
  for (int i = 0; i < 4; ++i) {
    Vec2 at{(static_cast<float>(cells[shape][i][0]) - (w - 1.f) * 0.5f) * kPitch,
            (static_cast<float>(cells[shape][i][1]) - (h - 1.f) * 0.5f) * kPitch};
    auto* cell = build::Child(parent, "Cell" + std::to_string(i), at)->AddComponent<engine::SpriteRenderer>();
    cell->sprite = CellSprites::Current().blockCell;
    cell->size = {kPitch - 1.f, kPitch - 1.f};
    cell->color(look::kInk);
  }
}

void BuildAbout(GameObject* page, engine::Ref<Option> ref) {
  build::Label(page, "AboutTitle", P(360.f, 262.f), "STACKWELL", 48.f, look::kInk, engine::Align::Center, 600.f);
  build::Label(page, "AboutLine", P(360.f, 314.f), "FALLING BLOCKS, POCKET-SIZED", 20.f, look::kInk,
               engine::Align::Center, 600.f, false);
  // The word comes from the table (see Localization.cpp); any script, then the number.
  build::Label(page, "AboutVersion", P(360.f, 350.f), "VERSION " + engine::Device::AppVersion(), 18.f, look::kInk,
               engine::Align::Center, 600.f, false)
      ->fontPerRun = true;
  const struct {
    const char* name;
    const char* caption;
    void (Option::*handler)();
  } keys[] = {{"leaderboardButton", "LEADERBOARD", &Option::OnLeaderboardButtonClick},
              {"feedbackButton", "FEEDBACK", &Option::OnFeedbackButtonClick},
              {"tellFriendButton", "TELL A FRIEND", &Option::OnTellFriendButtonClick},
              {"rateUsButton", "RATE US", &Option::OnRateUsButtonClick},
              {"moreAppButton", "MORE GAMES", &Option::OnMoreAppButtonClick}};
  float y = 432.f;
  for (const auto& k : keys) {
    Key(page, k.name, P(360.f, y), {460.f, 74.f}, k.caption, Call(ref, k.handler));
    y += 94.f;
  }
  build::Label(page, "OtherGamesCaption", P(360.f, 912.f), "MORE FROM THE MAKER", 22.f, look::kInk,
               engine::Align::Center, 600.f);
  for (int i = 0; i < 5; ++i) {
    engine::Ref<Option> opt = ref;
    GameObject* b = Key(page, ("otherGame" + std::to_string(i + 1)).c_str(),
                        P(160.f + 100.f * static_cast<float>(i), 1000.f), {88.f, 88.f}, "", [opt, i] {
                          if (opt) opt->OnOtherGameButtonClick(i);
                        });
    PieceIcon(build::Child(b, "Icon", {0.f, 0.f}), i);
  }
}

// The two custom colours, each with its swatch and an edit key; OK and close below.
void BuildCustomColors(GameObject* option, Option& o, engine::Ref<Option> ref) {
  GameObject* panel = build::Child(option, "customColorPanel", {0.f, 0.f});
  o.customColorPanel = panel;
  panel->AddComponent<engine::PressGuard>();
  Dim(panel, 0.35f);
  GameObject* box = Box(panel, "CustomBox", 600.f, {620.f, 660.f});
  (void)box;
  build::Label(panel, "CustomTitle", P(360.f, 320.f), "CUSTOM COLOURS", 30.f, look::kBezelText, engine::Align::Center,
               560.f);
  auto row = [&](const char* caption, const char* swatchName, const char* editName, float y,
                 void (Option::*edit)()) {
    Left(panel, std::string(swatchName) + "Caption", P(74.f, y), caption, 26.f, look::kBezelText);
    GameObject* s = build::Child(panel, swatchName, P(356.f, y));
    auto* image = s->AddComponent<engine::Image>();
    image->size = {200.f, 104.f};
    image->outline = 4.f;
    image->outlineColor = look::kBezelText;
    image->raycastTarget = true;
    s->AddComponent<engine::Button>()->onClick = Call(ref, edit);
    Key(panel, editName, P(564.f, y), {150.f, 76.f}, "EDIT", Call(ref, edit));
    return image;
  };
  o.topImageColor = row("TOP", "topImageColor", "editTopColorButton", 430.f, &Option::OnEditTopColor);
  o.bottomImageColor = row("BOTTOM", "bottomImageColor", "editBottomColorButton", 570.f, &Option::OnEditBottomColor);
  build::Label(panel, "CustomHint", P(360.f, 670.f), "THE CONSOLE WEARS THEM AT ONCE", 18.f, look::kBezelText,
               engine::Align::Center, 560.f, false);
  Key(panel, "closeCustomColorButton", P(220.f, 832.f), {220.f, 80.f}, "CLOSE",
      Call(ref, &Option::OnCloseCustomColorButtonClick), look::kButtonSmall);
  Key(panel, "okCustomColorButton", P(500.f, 832.f), {220.f, 80.f}, "OK", Call(ref, &Option::OnOKCustomColorButtonClick));

  // The picker, over the editor.
  GameObject* pickerPanel = build::Child(panel, "colorPickerPanel", {0.f, 0.f});
  o.colorPickerPanel = pickerPanel;
  pickerPanel->AddComponent<engine::PressGuard>();
  Dim(pickerPanel, 0.3f);
  Box(pickerPanel, "PickerBox", 616.f, {660.f, 820.f});
  build::Label(pickerPanel, "PickerTitle", P(360.f, 256.f), "PICK A COLOUR", 30.f, look::kBezelText,
               engine::Align::Center, 560.f);
  build::Shape(build::Child(pickerPanel, "PickerScreen", P(360.f, 592.f)), Kind::Rect, {620.f, 600.f}, look::kPanel);
  engine::ColorPicker* picker = engine::ColorPicker::Create(pickerPanel, "colorPicker", P(360.f, 510.f), Style(), 380.f);
  o.colorPickerImage = picker->newSwatch;
  Key(pickerPanel, "okChooseColorButton", P(360.f, 960.f), {240.f, 80.f}, "OK", Call(ref, &Option::OnOkChooseColor));
  Keyboard(pickerPanel);
  pickerPanel->SetActive(false);

  // The rating prompt, over the editor.
  GameObject* rating = build::Child(panel, "RatingPrompt", {0.f, 0.f});
  o.RatingPrompt = rating;
  Dim(rating, 0.3f);
  Box(rating, "RatingBox", 600.f, {600.f, 420.f});
  build::Shape(build::Child(rating, "RatingScreen", P(360.f, 530.f)), Kind::Rect, {540.f, 190.f}, look::kPanel);
  build::Label(rating, "RatingTitle", P(360.f, 490.f), "LIKE STACKWELL?", 32.f, look::kInk, engine::Align::Center, 520.f);
  build::Label(rating, "RatingLine", P(360.f, 550.f), "RATE IT TO UNLOCK", 24.f, look::kInk, engine::Align::Center, 520.f);
  build::Label(rating, "RatingLine2", P(360.f, 585.f), "CUSTOM COLOURS", 24.f, look::kInk, engine::Align::Center, 520.f);
  Key(rating, "rateCancelButton", P(220.f, 716.f), {220.f, 80.f}, "LATER",
      Call(ref, &Option::OnCancelRatingUnlockCustomTheme), look::kButtonSmall);
  Key(rating, "rateUnlockButton", P(500.f, 716.f), {220.f, 80.f}, "RATE", Call(ref, &Option::OnRatingUnlockCustomTheme));
  Keyboard(rating);
  rating->SetActive(false);

  Keyboard(panel);
  panel->SetActive(false);
}

// Arabic reads from the right: the panel's pages are laid out as their mirror image (captions on
// the right, switches on the left, tabs from the right), each text still reading its own way and
// numbers still right-aligned in their cells. The colour picker keeps its layout.
class RightToLeftLayout : public engine::Component {
 public:
  engine::Ref<GameObject> pages;
  engine::Ref<GameObject> keep;  // left as it is

  void OnEnable() override {
    const bool wanted = DataManager::IsInstanceValid() && DataManager::instance()->languageID() == static_cast<int32_t>(Locale::AR);
    if (wanted == mirrored_ || !pages) return;
    mirrored_ = wanted;
    // About the pages' own origin, the screen's centre.
    for (size_t i = 0; i < pages->childCount(); ++i) Mirror(pages->GetChild(i));
    engine::Redraw::Mark();
  }
  bool mirrored() const { return mirrored_; }

 private:
  // A segment text is placed by the right edge of its cells: its mirror's right edge is where the
  // left edge mirrors to.
  static float DigitsWidth(const GameObject* o, const engine::Text& t) {
    const GameObject* parent = o->parent();
    const GameObject* back = parent ? parent->Find(o->name() + "Back") : nullptr;
    const engine::Text* cells = back ? back->GetComponent<engine::Text>() : &t;
    return 0.82f * t.fontSize * static_cast<float>(std::max<size_t>(1, cells ? cells->text().size() : 1));
  }

  void Mirror(GameObject* o) {
    if (o == keep.get()) return;
    engine::Vec3 p = o->localPosition();
    p.x = -p.x;
    if (auto* t = o->GetComponent<engine::Text>()) {
      if (t->fontPath == build::DigitFont())
        p.x += DigitsWidth(o, *t);
      else if (t->align != engine::Align::Center)
        t->align = t->align == engine::Align::Left ? engine::Align::Right : engine::Align::Left;
    }
    o->localPosition(p);
    for (size_t i = 0; i < o->childCount(); ++i) Mirror(o->GetChild(i));
  }

  bool mirrored_ = false;
};

}  // namespace

void BuildOptionsPanel(GameObject* canvas, GUIManager& gui) {
  // The panel sits at the screen centre, so the upper part scales about it.
  GameObject* panel = build::Child(canvas, "option", {look::kDesignWidth * 0.5f, look::kDesignHeight * 0.5f});
  panel->SetActive(false);  // closed until the options button opens it
  panel->AddComponent<engine::PressGuard>();
  auto* option = panel->AddComponent<Option>();
  engine::Ref<Option> ref(option);
  gui.option = panel;
  gui.optionPanel = option;

  Dim(panel);
  GameObject* top = build::Child(panel, "top", {0.f, 0.f});
  option->topTransform = top;
  // The box holds the OK key too, so nothing of the console shows beside it.
  Box(top, "OptionsBox", 640.f, {680.f, 1240.f});
  build::Label(top, "OptionsTitle", P(360.f, 82.f), "OPTIONS", 30.f, look::kBezelText, engine::Align::Center, 400.f);
  build::Shape(build::Child(top, "Screen", P(360.f, 646.f)), Kind::Rect, {640.f, 952.f}, look::kPanel);

  GameObject* tabs = build::Child(top, "Tabs", {0.f, 0.f});
  auto* tabGroup = tabs->AddComponent<engine::ToggleGroup>();
  option->optionToggle = Tab(tabs, tabGroup, "optionToggle", "SETTINGS", 140.f, ref, &Option::OnOptionToggleChange);
  option->scoreToggle = Tab(tabs, tabGroup, "scoreToggle", "RANKING", 360.f, ref, &Option::OnScoreToggleChange);
  option->aboutToggle = Tab(tabs, tabGroup, "aboutToggle", "ABOUT", 580.f, ref, &Option::OnAboutToggleChange);

  GameObject* settings = build::Child(top, "optionTab", {0.f, 0.f});
  GameObject* ranking = build::Child(top, "scoreTab", {0.f, 0.f});
  GameObject* about = build::Child(top, "aboutTab", {0.f, 0.f});
  option->optionTab = settings;
  option->scoreTab = ranking;
  option->aboutTab = about;
  option->customSwatch = BuildSettings(settings, *option, ref);
  option->scoreRoot = BuildRanking(ranking, *option, ref);
  BuildAbout(about, ref);
  ranking->SetActive(false);
  about->SetActive(false);

  option->okBtnTransform = Key(top, "okButton", P(360.f, 1168.f), {300.f, 72.f}, "OK", Call(ref, &Option::OnOkButtonClick),
                               look::kButtonBig, 32.f);
  BuildCustomColors(panel, *option, ref);
  Keyboard(panel);
  auto* rtl = panel->AddComponent<RightToLeftLayout>();
  rtl->pages = panel;
  rtl->keep = option->colorPickerPanel.get();
}
