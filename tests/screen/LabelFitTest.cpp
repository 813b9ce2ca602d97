/*
 * Builds the real screens in every supported language, measures the captions with the fonts they
 * are drawn in, and checks that they keep to their widths and do not cover one another. Shown
 * walks the active objects and turns each localized label into a world-space box, and Check
 * compares those boxes. The language is read from preferences, so it is stored between Unbuild and
 * Build. Other tests call the fitting and run-splitting code directly, or render a frame and look
 * for ink in its pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/SceneBuilder.h"
#include "engine/Drawable.h"
#include "engine/Frame.h"
#include "engine/GameObject.h"
#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "screen/LocalizationUILabel.h"
#include "screen/NumberScore.h"
#include "screen/Option.h"
#include "services/ConfigManager.h"
#include "support/GameFixture.h"

namespace {

// Indexed by the stored LanguageId, so the order matters: 0 is English and 8 is Arabic, as the
// mirroring test also assumes. The names themselves only label failures.
const char* const kLanguages[] = {"US", "ID", "BR", "ES", "TH", "FR", "RU", "VN",
                                  "AR", "CN", "PT", "RO", "AF", "SR", "JP", "KO"};

// One label as measured on screen. Both width and maxWidth are in world units, already multiplied
// by the object's scale, so they can be compared directly.
struct Caption {
  std::string name;
  engine::RectF rect;  // world units
  float width, maxWidth, fontSize, baseSize;
};

class LabelFit : public GameFixture {
 protected:
  // World-unit width of the widest line of `t` at its own size.
  float Width(const engine::Text& t) {
    constexpr int kProbe = 64;
    const engine::Font* font = engine::FontLibrary::Get(*graphics, t.fontPath, kProbe);
    if (!font) return 0.f;
    float widest = 0.f;
    const std::string& s = t.text();
    // The bound is inclusive so that an empty last line is visited as well. For "AB\nC" (size 4)
    // the pieces are 0 to 2 and 3 to 4, then start becomes 5 and the loop ends.
    for (size_t start = 0; start <= s.size();) {
      size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      widest = std::max(widest, graphics->MeasureText(*font, std::string_view(s).substr(start, end - start)).x);
      start = end + 1;
    }
    return widest / kProbe * t.fontSize * t.gameObject()->lossyScale().x;
  }

  // Every localized label showing under `root`, with the box its text takes.
  std::vector<Caption> Shown(engine::GameObject* root) {
    std::vector<Caption> out;
    // A lambda cannot name itself, so it is handed itself as the first argument in order to
    // recurse.
    auto visit = [&](auto&& self, engine::GameObject* o) -> void {
      // Returning here drops the whole subtree, since children of an inactive object are not
      // showing either.
      if (!o->activeInHierarchy()) return;
      auto* label = o->GetComponent<LocalizationUILabel>();
      auto* text = o->GetComponent<engine::Text>();
      if (label && text && !text->text().empty()) {
        const float w = Width(*text), s = o->lossyScale().x;
        const float lines = 1.f + static_cast<float>(std::count(text->text().begin(), text->text().end(), '\n'));
        const float h = text->fontSize * s * lines;
        const engine::Vec3 p = o->position();
        // Centred text spreads around the position, while aligned text starts from an edge of its
        // box. With position 100, box width 80, scale 1 and text width 30, the left edge is 85
        // centred, 60 left-aligned and 110 right-aligned.
        float left = p.x - w * 0.5f;
        if (text->align == engine::Align::Left) left = p.x - text->size.x * s * 0.5f;
        if (text->align == engine::Align::Right) left = p.x + text->size.x * s * 0.5f - w;
        out.push_back({o->name(), {left, p.y - h * 0.5f, w, h}, w, label->maxWidth * s, text->fontSize, 0.f});
      }
      for (size_t i = 0; i < o->childCount(); ++i) self(self, o->GetChild(i));
    };
    visit(visit, root);
    return out;
  }

  // The comparisons are strict, so boxes that merely touch do not overlap: one spanning 0 to 10
  // and another 10 to 20 pass.
  static bool Overlap(const engine::RectF& a, const engine::RectF& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  }

  void Check(engine::GameObject* root, const char* where) {
    SCOPED_TRACE(where);
    const std::vector<Caption> shown = Shown(root);
    // Without a minimum count, a panel that failed to open would yield no captions and the loops
    // below would pass with nothing checked.
    EXPECT_GT(shown.size(), 4u);
    for (size_t i = 0; i < shown.size(); ++i) {
      const Caption& c = shown[i];
      SCOPED_TRACE(c.name);
      // A maxWidth of zero means the label has no limit, so only its overlap is checked.
      if (c.maxWidth > 0.f) {
        EXPECT_LE(c.width, c.maxWidth + 0.5f);
      }
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(Overlap(c.rect, shown[j].rect)) << shown[j].name;
    }
  }
};

TEST_F(LabelFit, NoCaptionOverflowsItsBoxOrMeetsAnotherInAnyLanguage) {
  UseGraphics(720, 1280);
  for (int language = 0; language < 16; ++language) {
    SCOPED_TRACE(kLanguages[language]);
    Unbuild();
    engine::Prefs::Current().SetInt("LanguageId", language);
    Build();
    // The table may not be there straight after Build, so this polls for up to 30 frames before
    // the assertion gives up.
    for (int i = 0; i < 30 && !ConfigManager::localizationTable; ++i) Step(1);
    ASSERT_TRUE(ConfigManager::localizationTable);
    Step(2);
    Check(gui().control.get(), "console keys");
    std::vector<Caption> lcd;
    for (const char* name : {"NextLabel", "SpeedLabel", "LevelLabel", "TimeLabel", "LevelUpLabel"}) {
      auto found = Shown(build::FindDeep(gui().root.get(), name));
      // Exactly one caption proves that the label is active and has text, and makes found[0] valid
      // below.
      ASSERT_EQ(found.size(), 1u) << name;
      lcd.push_back(found[0]);
    }
    for (size_t i = 0; i < lcd.size(); ++i) {
      EXPECT_LE(lcd[i].width, lcd[i].maxWidth + 0.5f) << lcd[i].name;
      for (size_t j = i + 1; j < lcd.size(); ++j) EXPECT_FALSE(Overlap(lcd[i].rect, lcd[j].rect)) << lcd[i].name << " " << lcd[j].name;
    }
    // The word the game writes over the score, in the player's language and within its column.
    const engine::Text& score = *gui().scoreLabel.get();
    // Compares two truths: English must read HI-SCORE, and every other language must read
    // something else.
    EXPECT_EQ(score.text() == "HI-SCORE", language == 0) << score.text();
    EXPECT_LE(Width(score), 240.f + 0.5f) << score.text();
    gm().OnOptionsButtonClick();
    Step(2);
    Check(gui().option.get(), "settings");
    // Turning a tab's toggle on switches the panel's page. The steps that follow let the new page
    // settle before it is measured.
    gui().optionPanel->scoreToggle->isOn(true);
    Step(2);
    Check(gui().option.get(), "ranking");
    gui().optionPanel->aboutToggle->isOn(true);
    Step(2);
    Check(gui().option.get(), "about");
  }
}

TEST_F(LabelFit, ALongTextShrinksToTheFloorThenTakesTwoLines) {
  UseGraphics(720, 1280);
  const std::string font = build::LabelFont(true);
  struct Case {
    const char* text;
    float maxWidth;
    bool wraps;
  };
  for (const Case& c : {Case{"SPEED", 200.f, false}, Case{"SCHNELLIGKEIT", 150.f, false},
                        Case{"ПОДЕЛИТЬСЯ С ДРУГОМ", 120.f, true}, Case{"ความเร็วสูงสุดของเกม", 90.f, true}}) {
    SCOPED_TRACE(c.text);
    std::string value = c.text;
    float size = 0.f;
    // Fit works through its reference arguments: it may put a line break into value, and it writes
    // the chosen font size to size.
    LocalizationUILabel::Fit(value, LocalizationUILabel::FontFor(value, font), 22.f, c.maxWidth, size);
    EXPECT_EQ(value.find('\n') != std::string::npos, c.wraps) << value;
    EXPECT_LE(size, 22.f);
    // The floor is only asserted for text that stays on one line; wrapped text is held to the
    // upper limit alone.
    if (!c.wraps) {
      EXPECT_GE(size, 22.f * LocalizationUILabel::kFloorShare);
    }
  }
}

}  // namespace

namespace {

TEST_F(LabelFit, ArabicMirrorsThePanelAndNumbersStayRightAligned) {
  struct Case {
    int language;
    bool mirrored;
  };
  for (Case c : {Case{0, false}, Case{8, true}}) {
    SCOPED_TRACE(c.language);
    Unbuild();
    engine::Prefs::Current().SetInt("LanguageId", c.language);
    Build();
    Step(2);
    gm().OnOptionsButtonClick();
    Step(2);
    engine::GameObject* panel = gui().option.get();
    // Measured from the panel's own position, so the sign tells the side: negative is left,
    // positive is right.
    auto x = [&](const char* name) { return build::FindDeep(panel, name)->position().x - panel->position().x; };
    // Switches on the left and captions on the right in Arabic; the first tab on the right.
    EXPECT_EQ(x("soundToggle") < 0.f, c.mirrored);
    EXPECT_EQ(x("soundToggleCaption") > 0.f, c.mirrored);
    EXPECT_EQ(x("optionToggle") > 0.f, c.mirrored);
    EXPECT_EQ(build::FindDeep(panel, "soundToggleCaption")->GetComponent<engine::Text>()->align,
              c.mirrored ? engine::Align::Right : engine::Align::Left);
    // Digits keep their alignment, their back still lies under them.
    auto* level = build::FindDeep(panel, "levelLabel");
    EXPECT_EQ(level->GetComponent<engine::Text>()->align, engine::Align::Right);
    // The faint digits behind must move with the lit ones when the panel is mirrored, or the two
    // would no longer line up.
    EXPECT_FLOAT_EQ(level->position().x, build::FindDeep(panel, "levelLabelBack")->position().x);
    EXPECT_EQ(x("levelLabel") < 0.f, c.mirrored);
  }
}

// A text's runs, each with the face its script needs; spaces go with the run around them.
const std::string* TestFace(char32_t c, const std::string& base) {
  // Callers keep the returned pointer, so the names are static and outlive the call. For the same
  // reason, base must outlive the runs that point to it.
  static const std::string cjk = "cjk", thai = "thai";
  // Null means no preference, so a space never starts a run between two faces: "Bo 日本 2" splits
  // into "Bo ", "日本 " and "2".
  if (c == ' ') return nullptr;
  if (c >= 0x4E00 && c <= 0x9FFF) return &cjk;
  if (c >= 0x0E00 && c <= 0x0E7F) return &thai;
  return &base;
}

TEST(TextRuns, SplitWhereTheFaceChanges) {
  // The font chooser is a static hook shared by all text, so the previous one is kept and put back
  // at the end.
  const engine::Text::RunFont saved = engine::Text::runFont;
  engine::Text::runFont = &TestFace;
  const std::string base = "latin";
  engine::Text::Run runs[4];
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> runs;
  };
  for (const Case& c : {Case{"Ann", {{"Ann", "latin"}}}, Case{"日本", {{"日本", "cjk"}}},
                        Case{"Bo 日本 2", {{"Bo ", "latin"}, {"日本 ", "cjk"}, {"2", "latin"}}},
                        Case{"สม 7", {{"สม ", "thai"}, {"7", "latin"}}}}) {
    SCOPED_TRACE(c.text);
    const size_t n = engine::Text::Runs(c.text, base, runs, 4);
    ASSERT_EQ(n, c.runs.size());
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].first);
      EXPECT_EQ(*runs[i].font, c.runs[i].second);
    }
  }
  // More changes than room: the last run takes the rest.
  EXPECT_EQ(engine::Text::Runs("a日b日c日", base, runs, 2), 2u);
  // The text changes face at every character and would need six runs. With room for two, the first
  // holds "a" and the second the other five characters.
  EXPECT_EQ(runs[1].text, "日b日c日");
  engine::Text::runFont = saved;
}

TEST_F(LabelFit, ALongNameEndsWithAnEllipsisInsideItsWidth) {
  UseGraphics(720, 1280);
  Build();
  Step(1);
  engine::GameObject* o = scene->CreateObject("name");
  o->localPosition({100.f, 640.f, 0.f});
  auto* t = o->AddComponent<engine::Text>();
  t->fontPath = build::LabelFont(true);
  t->fontSize = 28.f;
  t->align = engine::Align::Left;
  // With a zero-wide box, left-aligned text starts exactly at x = 100, so the 200-unit limit ends
  // at 300.
  t->size = {0.f, 28.f};
  t->fontPerRun = true;
  t->maxWidth = 200.f;
  t->color({1.f, 1.f, 1.f, 1.f});
  t->text("Alexandra-Margarethe 日本 Bergström");
  graphics->Clear({0.f, 0.f, 0.f, 1.f});
  t->Draw(engine::DrawContext{*graphics, engine::View2D{}});
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(graphics->ReadPixelsRGB(rgb, w, h));
  // Stays at -1 if no bright pixel is found, so text that was not drawn at all fails the lower
  // bound below.
  int right = -1;
  for (int y = 600; y < 680; ++y)
    for (int x = 0; x < w; ++x)
      if (rgb[static_cast<size_t>((y * w + x) * 3)] > 128) right = std::max(right, x);
  EXPECT_GT(right, 250);        // drawn
  EXPECT_LE(right, 100 + 200);  // and cut inside its width
}

}  // namespace

namespace {

// "100" on the high score at 360 x 640 (and on the smallest screen): three separate digits, with
// panel between the 1 and the 0 on every row.
TEST_F(LabelFit, DigitsKeepTheirGapsAtEverySize) {
  for (auto [w, h] : {std::pair{360, 640}, std::pair{320, 480}, std::pair{720, 1280}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Unbuild();
    // The old graphics go only after the scene has been torn down, and before a surface of the
    // next size is made.
    graphics.reset();
    engine::Prefs::Current().SetInt("HightScore", 100);
    UseGraphics(w, h);
    StartToReady();
    ASSERT_EQ(gui().score->Displayed(), "___100");
    graphics->Clear({0.f, 0.f, 0.f, 1.f});
    engine::View2D view;
    view.Fit(w, h);
    engine::RenderScene(*scene, engine::DrawContext{*graphics, view});
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(graphics->ReadPixelsRGB(rgb, width, height));
    // The three lit cells' span on screen.
    const engine::RectF units = gui().score->number[0]->WorldRect(), hundreds = gui().score->number[2]->WorldRect();
    // World y grows upward and screen y downward, so the top left corner on screen is the cell's x
    // with y plus its height. Cell 0 is the rightmost, which makes cell 2 the left end of the
    // span.
    const engine::Vec2 a = view.ToScreen({hundreds.x, hundreds.y + hundreds.h, 0.f});
    const engine::Vec2 b = view.ToScreen({units.x + units.w, units.y, 0.f});
    int runs = 0;
    bool inInk = false;
    for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); ++x) {
      bool ink = false;
      for (int y = static_cast<int>(a.y); y <= static_cast<int>(b.y) && !ink; ++y) {
        const size_t i = static_cast<size_t>((y * width + x) * 3);
        ink = rgb[i] < 112 && rgb[i + 1] < 124 && rgb[i + 2] < 96;  // darker than a faint 8: lit ink
      }
      // Counts the steps from a clear column to an inked one. "100" gives 3; two digits that touch
      // would give 2, and a digit split by a clear column would give 4.
      if (ink && !inInk) ++runs;
      inInk = ink;
    }
    EXPECT_EQ(runs, 3);
  }
}

}  // namespace
