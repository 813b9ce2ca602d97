#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/SceneBuilder.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "screen/LocalizationUILabel.h"
#include "screen/Option.h"
#include "services/ConfigManager.h"
#include "support/GameFixture.h"

namespace {

const char* const kLanguages[] = {"US", "ID", "BR", "ES", "TH", "FR", "RU", "VN",
                                  "AR", "CN", "PT", "RO", "AF", "SR", "JP", "KO"};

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
    auto visit = [&](auto&& self, engine::GameObject* o) -> void {
      if (!o->activeInHierarchy()) return;
      auto* label = o->GetComponent<LocalizationUILabel>();
      auto* text = o->GetComponent<engine::Text>();
      if (label && text && !text->text().empty()) {
        const float w = Width(*text), s = o->lossyScale().x;
        const float lines = 1.f + static_cast<float>(std::count(text->text().begin(), text->text().end(), '\n'));
        const float h = text->fontSize * s * lines;
        const engine::Vec3 p = o->position();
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

  static bool Overlap(const engine::RectF& a, const engine::RectF& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  }

  void Check(engine::GameObject* root, const char* where) {
    SCOPED_TRACE(where);
    const std::vector<Caption> shown = Shown(root);
    EXPECT_GT(shown.size(), 4u);
    for (size_t i = 0; i < shown.size(); ++i) {
      const Caption& c = shown[i];
      SCOPED_TRACE(c.name);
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
    for (int i = 0; i < 30 && !ConfigManager::localizationTable; ++i) Step(1);
    ASSERT_TRUE(ConfigManager::localizationTable);
    Step(2);
    Check(gui().control.get(), "console keys");
    std::vector<Caption> lcd;
    for (const char* name : {"NextLabel", "SpeedLabel", "LevelLabel", "TimeLabel", "LevelUpLabel"}) {
      auto found = Shown(build::FindDeep(gui().root.get(), name));
      ASSERT_EQ(found.size(), 1u) << name;
      lcd.push_back(found[0]);
    }
    for (size_t i = 0; i < lcd.size(); ++i) {
      EXPECT_LE(lcd[i].width, lcd[i].maxWidth + 0.5f) << lcd[i].name;
      for (size_t j = i + 1; j < lcd.size(); ++j) EXPECT_FALSE(Overlap(lcd[i].rect, lcd[j].rect)) << lcd[i].name << " " << lcd[j].name;
    }
    gm().OnOptionsButtonClick();
    Step(2);
    Check(gui().option.get(), "settings");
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
    LocalizationUILabel::Fit(value, LocalizationUILabel::FontFor(value, font), 22.f, c.maxWidth, size);
    EXPECT_EQ(value.find('\n') != std::string::npos, c.wraps) << value;
    EXPECT_LE(size, 22.f);
    if (!c.wraps) {
      EXPECT_GE(size, 22.f * LocalizationUILabel::kFloorShare);
    }
  }
}

}  // namespace
