/*
 * Builds the game once per skin, draws one frame and measures the captions in the pixels read
 * back. Each case tears down the previous scene and graphics, writes the skin preferences, then
 * starts the game again. The same view that draws the scene also turns each caption's world box
 * into pixel bounds, so the boxes and the picture must share one size. A table of the worst ratio
 * per skin is printed along the way.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/Contrast.h"
#include "engine/Drawable.h"
#include "engine/Frame.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "engine/Scene.h"
#include "screen/CaptionInk.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

namespace {

// The console keys' captions, read from the drawn pixels: on every built-in skin and on custom
// pairs (mid grey, where neither light nor dark ink reads; a light top over a dark bottom), each
// caption's darkest or lightest pixel against the body beside it reaches 4.5:1.
class CaptionContrast : public GameFixture {
 protected:
  // An inactive object ends its whole branch, so captions that are not drawn are never measured.
  static void Captions(engine::GameObject* o, std::vector<engine::Text*>& out) {
    if (!o->activeInHierarchy()) return;
    if (o->GetComponent<CaptionInk>())
      if (auto* t = o->GetComponent<engine::Text>()) out.push_back(t);
    for (size_t i = 0; i < o->childCount(); ++i) Captions(o->GetChild(i), out);
  }
};

TEST_F(CaptionContrast, EveryCaptionReadsOnEverySkin) {
  struct Case {
    std::string name;
    int skin;
    const char *top, *bottom;  // a custom pair, for the custom skin
  };
  std::vector<Case> cases;
  for (int s = 0; s <= 10; ++s) cases.push_back({"skin " + std::to_string(s), s, nullptr, nullptr});
  cases.push_back({"custom mid grey", 11, "767676FF", "767676FF"});
  cases.push_back({"custom light over dark", 11, "F0F0F0FF", "101010FF"});
  cases.push_back({"custom yellow over blue", 11, "FFE000FF", "2040A0FF"});
  const int w = 720, h = 1280;
  std::printf("%-26s %8s %8s\n", "body", "worst", "caption");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preferences are written after the old scene is gone and before StartToReady, so the new
    // one starts with them in place.
    Unbuild();
    graphics.reset();
    engine::Prefs::Current().SetInt("SkinID", c.skin);
    if (c.top) {
      engine::Prefs::Current().SetString(GameConfig::TOP_COLOR_KEY_SAVE, c.top);
      engine::Prefs::Current().SetString(GameConfig::BOTTOM_COLOR_KEY_SAVE, c.bottom);
    }
    UseGraphics(w, h);
    StartToReady();
    Step(2);
    graphics->Clear({0.f, 0.f, 0.f, 1.f});
    engine::View2D view;
    view.Fit(w, h);
    engine::RenderScene(*scene, engine::DrawContext{*graphics, view});
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(graphics->ReadPixelsRGB(rgb, width, height));
    auto at = [&](int x, int y) {
      // Three bytes a pixel, row after row: (10, 2) at width 720 starts at byte 4350. Nothing is
      // checked here, so callers clamp first.
      const size_t i = static_cast<size_t>((y * width + x) * 3);
      return engine::FromRGBA8(rgb[i], rgb[i + 1], rgb[i + 2]);
    };
    std::vector<engine::Text*> captions;
    for (size_t i = 0; i < scene->rootCount(); ++i) Captions(scene->GetRoot(i), captions);
    ASSERT_GE(captions.size(), 9u) << "the five small keys and the four of the pad, and rotate";
    // 21:1 is black on white, the highest ratio there is, so a lower one replaces it.
    float worst = 21.f;
    std::string worstName;
    for (engine::Text* t : captions) {
      const engine::RectF r = t->WorldRect();
      // The box's upper edge, r.y + r.h, gives the smaller screen y.
      const engine::Vec2 a = view.ToScreen({r.x, r.y + r.h, 0.f}), b = view.ToScreen({r.x + r.w, r.y, 0.f});
      // A box wholly off the picture leaves the loops empty; best then stays 1 and the check
      // fails.
      const int x0 = std::max(0, int(a.x)), x1 = std::min(width - 1, int(b.x));
      const int y0 = std::max(0, int(a.y)), y1 = std::min(height - 1, int(b.y));
      // The body under the caption: its box's most common colour (the letters are sparse).
      std::map<uint32_t, int> seen;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const size_t i = static_cast<size_t>((y * width + x) * 3);
          ++seen[uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]];
        }
      uint32_t common = 0;
      int most = 0;
      // On a tie the lower packed value wins, as the map runs in ascending order.
      for (const auto& [colour, n] : seen)
        if (n > most) most = n, common = colour;
      const engine::Color body = engine::FromRGBA8(uint8_t(common >> 16), uint8_t(common >> 8), uint8_t(common));
      float best = 1.f;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) best = std::max(best, engine::ContrastRatio(at(x, y), body));
      if (best < worst) worst = best, worstName = t->gameObject()->name();
      // A failure here does not stop the test, so the remaining captions and skins are still
      // measured.
      EXPECT_GE(best, 4.5f) << t->gameObject()->name();
    }
    std::printf("%-26s %7.2f:1 %s\n", c.name.c_str(), worst, worstName.c_str());
  }
}

}  // namespace
