#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "engine/Device.h"
#include "engine/Drawable.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "screen/ScreenFit.h"
#include "services/AdSdk.h"
#include "services/AdSettings.h"
#include "services/HouseAdSdk.h"
#include "support/GameFixture.h"

namespace {

// A screen and how many of its pixels make one CSS pixel. Phones are given in CSS pixels
// (ratio 1) or in device pixels with the ratio of a real phone of that size (1080 x 2400 is a
// 393 x 873 phone at 2.75); monitors are 1, a 4K one 2.
struct Screen {
  int width, height;
  float pixelsPerCss;
  // The console shown whole on a short screen cannot make thumb-sized keys: the keys are then
  // what the one-unit console gives (printed), not held to the minimum.
  bool thumbSized;
  // A phone held sideways: the LCD in the middle, the keys beside it, held to the sideways minimums.
  bool sideways = false;
};

constexpr float kMinTargetCss = 48.f;  // Material's minimum touch target
constexpr float kEdgeMarginCss = 8.f;
// Sideways, where the height is short: Apple's minimum touch target, and captions still readable.
constexpr float kMinSidewaysTargetCss = 44.f, kMinSidewaysCaptionCss = 9.f;

const Screen kScreens[] = {
    // Portrait.
    {320, 480, 1.f, false}, {360, 640, 1.f, true},   {390, 844, 1.f, true},    {412, 915, 1.f, true},
    {768, 1024, 1.f, true}, {720, 1280, 2.f, true},  {1080, 1920, 3.f, true},  {1080, 2400, 2.75f, true},
    {1440, 3200, 3.5f, true}, {2160, 3840, 2.f, true},
    // Landscape: phones turned sideways, monitors, fullscreen.
    {480, 320, 1.f, false}, {640, 360, 1.f, false, true}, {844, 390, 1.f, false, true}, {667, 375, 1.f, false, true},
    {2400, 1080, 2.75f, false, true},
    {1024, 768, 1.f, true}, {1280, 720, 1.f, true}, {1920, 1080, 1.f, true}, {3840, 2160, 2.f, true},
};

struct Target {
  std::string name;
  engine::RectF rect;  // output pixels
};

class Layout : public GameFixture {
 protected:
  ~Layout() override {
    Unbuild();
    AdSdk::SetCurrent(nullptr);
    engine::Device::OverrideReachability(std::nullopt);
    engine::Screen::Set(720, 1280);
    engine::Screen::SetPixelRatio(1.f);
  }

  void BuildOn(const Screen& s, bool ads) {
    Unbuild();
    engine::Screen::Set(s.width, s.height);
    engine::Screen::SetPixelRatio(s.pixelsPerCss);
    AdSettings::adsEnabled = ads;
    engine::Device::OverrideReachability(ads);
    AdSdk::SetCurrent(ads ? &sdk : nullptr);
    Build();
    Step(1);
  }

  static engine::RectF ToScreen(engine::RectF world) {
    engine::View2D view{look::kDesignWidth, look::kDesignHeight};
    view.Fit(engine::Screen::width(), engine::Screen::height());
    engine::Vec2 a = view.ToScreen({world.x, world.y + world.h, 0.f});
    return {a.x, a.y, world.w * view.scale, world.h * view.scale};
  }

  // How tall the keys' captions are drawn, the smallest, in output pixels.
  float SmallestCaption() {
    float smallest = 1e9f;
    for (const char* name : {"reset", "sound", "pause", "options", "share", "up", "left", "right", "down", "rotate"}) {
      engine::GameObject* o = build::FindDeep(gui().control.get(), std::string(name) + "Caption");
      auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
      if (!text) {
        ADD_FAILURE() << "no caption for " << name;
        continue;
      }
      smallest = std::min(smallest, ToScreen(text->WorldRect()).h);
    }
    return smallest;
  }

  // Every raycast target under `o`, joined.
  static std::optional<engine::RectF> Pressable(const engine::GameObject* o) {
    std::optional<engine::RectF> out;
    auto visit = [&](auto&& self, const engine::GameObject* g) -> void {
      if (!g->activeSelf()) return;
      for (const auto& c : g->components())
        if (auto* d = dynamic_cast<const engine::Drawable*>(c.get()); d && d->raycastTarget) {
          const engine::RectF r = d->WorldRect();
          if (!out) {
            out = r;
          } else {
            const float x1 = std::max(out->x + out->w, r.x + r.w), y1 = std::max(out->y + out->h, r.y + r.h);
            out->x = std::min(out->x, r.x), out->y = std::min(out->y, r.y);
            out->w = x1 - out->x, out->h = y1 - out->y;
          }
        }
      for (size_t i = 0; i < g->childCount(); ++i) self(self, g->GetChild(i));
    };
    visit(visit, o);
    return out;
  }

  // The console's keys as the scene has them, on screen.
  std::vector<Target> Controls() {
    std::vector<Target> out;
    for (const char* name : {"reset", "sound", "pause", "options", "share", "up", "left", "right", "down", "rotate"}) {
      engine::GameObject* o = build::FindDeep(gui().control.get(), name);
      if (!o) {
        ADD_FAILURE() << "no key " << name;
        continue;
      }
      auto r = Pressable(o);
      if (r) out.push_back({name, ToScreen(*r)});
    }
    return out;
  }

  engine::RectF Drawn(const char* name) {
    engine::GameObject* o = nullptr;
    for (size_t i = 0; i < scene->rootCount() && !o; ++i) o = build::FindDeep(scene->GetRoot(i), name);
    EXPECT_NE(o, nullptr) << name;
    return o ? ToScreen(o->GetComponent<engine::Drawable>()->WorldRect()) : engine::RectF{};
  }

  HouseAdSdk sdk;
};

bool Overlap(const engine::RectF& a, const engine::RectF& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(Layout, NoKeyOverlapsThePanelOrAnotherAndEveryKeyIsThumbSized) {
  std::printf("screen       css/px  smallest key, caption (CSS px)  banner\n");
  for (const Screen& s : kScreens)
    for (bool ads : {false, true}) {
      const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) + (ads ? " ads" : "");
      SCOPED_TRACE(name);
      BuildOn(s, ads);
      const int banner = ads ? AdSize::CurrentOrientationAnchoredAdaptiveBanner(AdSize::FullWidth).height : 0;
      ASSERT_EQ(gui().BannerRoomPixels(), banner);
      const float bottom = static_cast<float>(s.height - banner);
      const engine::RectF bezel = Drawn("Bezel");
      EXPECT_LE(bezel.y + bezel.h, bottom);

      const std::vector<Target> keys = Controls();
      ASSERT_EQ(keys.size(), 10u);
      float smallest = 1e9f;
      const float margin = kEdgeMarginCss * s.pixelsPerCss;
      for (size_t i = 0; i < keys.size(); ++i) {
        const Target& k = keys[i];
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(Overlap(k.rect, bezel));
        for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_FALSE(Overlap(k.rect, keys[j].rect)) << keys[j].name;
        // On the screen with a margin, and clear of the banner's room.
        EXPECT_GE(k.rect.x, margin);
        EXPECT_LE(k.rect.x + k.rect.w, static_cast<float>(s.width) - margin);
        EXPECT_GE(k.rect.y, margin);
        EXPECT_LE(k.rect.y + k.rect.h, bottom - margin);
        const float css = std::min(k.rect.w, k.rect.h) / s.pixelsPerCss;
        smallest = std::min(smallest, css);
        if (s.thumbSized) {
          EXPECT_GE(css, kMinTargetCss);
        }
        if (s.sideways) {
          EXPECT_GE(css, kMinSidewaysTargetCss);
        }
      }
      const float caption = SmallestCaption() / s.pixelsPerCss;
      const bool sideways = ScreenFit::Short(s.width, s.height, s.pixelsPerCss);
      if (s.sideways) {
        EXPECT_TRUE(sideways);
        EXPECT_GE(caption, kMinSidewaysCaptionCss);
      }
      if (sideways) {
        // A handheld on its side: the LCD in the middle, the pad left of it, the rotate key right.
        EXPECT_NEAR(bezel.x + bezel.w * 0.5f, static_cast<float>(s.width) * 0.5f, 1.f);
        for (const Target& k : keys) {
          SCOPED_TRACE(k.name);
          if (k.name == "up" || k.name == "left" || k.name == "right" || k.name == "down") {
            EXPECT_LT(k.rect.x + k.rect.w, bezel.x);
          }
          if (k.name == "rotate") {
            EXPECT_GT(k.rect.x, bezel.x + bezel.w);
          }
        }
      }
      std::printf("%-13s %5.2f  %6.1f  %5.1f%s  %4d px\n", name.c_str(), s.pixelsPerCss, smallest, caption,
                  sideways ? " (sideways)" : (s.thumbSized ? "" : " (shown whole)"), banner);
    }
}

// A window made short and tall again (a phone turned, a desktop window resized) lays the keys out
// as a fresh start at that size would.
TEST_F(Layout, TurningTheScreenLaysTheKeysOutAsAFreshStart) {
  const Screen tall{390, 844, 1.f, true}, wide{844, 390, 1.f, false, true};
  auto keysOn = [&](const Screen& s) {
    BuildOn(s, true);
    return Controls();
  };
  const std::vector<Target> tallKeys = keysOn(tall), wideKeys = keysOn(wide);
  BuildOn(tall, true);
  for (const auto& [s, expected] : {std::pair{wide, wideKeys}, std::pair{tall, tallKeys}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    engine::Screen::Set(s.width, s.height);
    Step(2);
    const std::vector<Target> keys = Controls();
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(keys[i].name);
      EXPECT_NEAR(keys[i].rect.x, expected[i].rect.x, 0.01f);
      EXPECT_NEAR(keys[i].rect.y, expected[i].rect.y, 0.01f);
      EXPECT_NEAR(keys[i].rect.w, expected[i].rect.w, 0.01f);
    }
  }
}

TEST_F(Layout, TheConsoleDoesNotMoveWhenTheBannerArrives) {
  for (const Screen& s : {Screen{390, 844, 1.f, true}, Screen{1280, 720, 1.f, true}, Screen{720, 1280, 2.f, true}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    BuildOn(s, true);
    const engine::RectF before = Drawn("Bezel"), rotateBefore = Controls().back().rect;
    ASSERT_EQ(sdk.strip(), nullptr);
    Seconds(HouseAdSdk::kLoadDelay + 0.3);  // loaded, then put up by the screen's banner wait
    ASSERT_NE(sdk.strip(), nullptr);
    const engine::RectF after = Drawn("Bezel"), rotateAfter = Controls().back().rect;
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.h, before.h);
    EXPECT_FLOAT_EQ(rotateAfter.y, rotateBefore.y);
    EXPECT_FLOAT_EQ(rotateAfter.w, rotateBefore.w);
  }
  // With ads off nothing is kept free.
  BuildOn(Screen{720, 1280, 2.f, true}, false);
  EXPECT_FLOAT_EQ(Drawn("Bezel").y, 70.f);
}

}  // namespace
