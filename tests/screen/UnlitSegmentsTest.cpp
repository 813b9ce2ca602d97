#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Drawable.h"
#include "engine/Frame.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "screen/NumberScore.h"
#include "support/GameFixture.h"

namespace {

// Read from the drawn pixels of the LCD's displays: every place shows its unlit segments
// faintly, a lit one too (a lit "1" has faint segments beside it, a lit "0" a faint middle
// bar), and SPEED's and the clock's tens places are not blank.
class UnlitSegments : public GameFixture {
 protected:
  // A clock of no 8 (a lit 8 leaves no segment unlit).
  UnlitSegments() { engine::Time::SetNowProvider([] { return engine::DateTime{2024, 5, 6, 11, 23, 0}; }); }
  ~UnlitSegments() override { engine::Time::SetNowProvider(nullptr); }
};

TEST_F(UnlitSegments, EveryPlaceOfEveryDisplayShowsThem) {
  engine::Prefs::Current().SetInt("HightScore", 10);
  UseGraphics(720, 1280);
  StartToReady();
  Step(2);
  graphics->Clear({0.f, 0.f, 0.f, 1.f});
  engine::View2D view;
  view.Fit(720, 1280);
  engine::RenderScene(*scene, engine::DrawContext{*graphics, view});
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(graphics->ReadPixelsRGB(rgb, w, h));
  // Faint ink: the panel under the unlit 8's 60/255 black, give or take the edges' blending.
  auto faintPixels = [&](const engine::Text& cell) {
    const engine::RectF r = cell.WorldRect();
    const engine::Vec2 a = view.ToScreen({r.x, r.y + r.h, 0.f}), b = view.ToScreen({r.x + r.w, r.y, 0.f});
    int n = 0;
    for (int y = int(a.y); y <= int(b.y); ++y)
      for (int x = int(a.x); x <= int(b.x); ++x) {
        const size_t i = static_cast<size_t>((y * w + x) * 3);
        n += std::abs(int(rgb[i]) - 121) <= 4 && std::abs(int(rgb[i + 1]) - 132) <= 4 && std::abs(int(rgb[i + 2]) - 103) <= 4;
      }
    return n;
  };
  struct Case {
    const char* display;
    NumberScore* digits;
  };
  GUIManager& g = gui();
  const Case cases[] = {{"HI-SCORE", g.score.get()}, {"SPEED", g.speed.get()}, {"LEVEL", g.level.get()},
                        {"hour", g.hour.get()}, {"minute", g.minute.get()}};
  for (const Case& c : cases) {
    ASSERT_NE(c.digits, nullptr) << c.display;
    for (size_t i = 0; i < c.digits->number.size(); ++i) {
      const engine::Text& cell = *c.digits->number[i];
      if (!cell.gameObject()->activeInHierarchy()) continue;
      const bool lit = cell.color().a >= 1.f;
      SCOPED_TRACE(std::string(c.display) + " place " + std::to_string(i) + (lit ? " lit " + cell.text() : " unlit"));
      EXPECT_GT(faintPixels(cell), 20);  // one segment or more
    }
  }
  EXPECT_EQ(g.score->Displayed(), "____10");
  EXPECT_EQ(g.speed->Displayed(), "_1") << "SPEED's tens place shows its unlit 8";
}

}  // namespace
