// The kept picture: each frame redraws only what changed since the last one, and must end up
// with exactly the pixels a full redraw of the same moment gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "content/Look.h"
#include "engine/Drawable.h"
#include "engine/Frame.h"
#include "screen/Option.h"
#include "support/GameFixture.h"

namespace {

class KeptPicture : public GameFixture {
 protected:
  void SetUp() override {
    UseGraphics(360, 640);
    view.Fit(360, 640);
    Build();
  }

  // One kept-picture frame, as the window draws it.
  void Draw() {
    graphics->BeginFrame();
    graphics->Clear(look::kBodyBottom);
    engine::RenderScene(*scene, engine::DrawContext{*graphics, view});
    graphics->EndFrame();
  }

  // Draws this moment kept and then in full; both pictures must be the same.
  void DrawAndCompare(const char* moment) {
    Draw();
    const std::int64_t redrawn = graphics->LastRedrawnPixels();
    int w = 0, h = 0;
    ASSERT_TRUE(graphics->ReadPixelsRGB(kept, w, h));
    graphics->RedrawAll();
    Draw();
    ASSERT_EQ(graphics->LastRedrawnPixels(), std::int64_t(w) * h);
    ASSERT_TRUE(graphics->ReadPixelsRGB(full, w, h));
    ++frames;
    if (redrawn < std::int64_t(w) * h / 10) ++smallFrames;
    if (kept != full) {
      std::size_t first = 0;
      while (first < kept.size() && kept[first] == full[first]) ++first;
      FAIL() << moment << ", frame " << frames << ": pixel " << (first / 3) % std::size_t(w) << ","
             << (first / 3) / std::size_t(w) << " differs after redrawing " << redrawn << " pixels";
    }
    // The next frame is compared with this one, which the full redraw left in place.
    Draw();
    ASSERT_EQ(graphics->LastRedrawnPixels(), 0) << moment << ": nothing changed, nothing is drawn";
  }

  void Run(const char* moment, int steps) {
    for (int i = 0; i < steps && !HasFatalFailure(); ++i) {
      Step();
      DrawAndCompare(moment);
    }
  }

  engine::View2D view{look::kDesignWidth, look::kDesignHeight};
  std::vector<std::uint8_t> kept, full;
  int frames = 0, smallFrames = 0;
};

TEST_F(KeptPicture, EveryFrameMatchesAFullRedraw) {
  Run("intro", 90);
  StartToReady();
  DrawAndCompare("idle");
  gm().OnRotateButtonClick();  // a game starts
  for (int round = 0; round < 6 && !HasFatalFailure(); ++round) {
    gm().OnLeftButtonDown();
    Run("moving left", 8);
    gm().OnLeftButtonUp();
    gm().OnRotateButtonClick();
    Run("rotated", 4);
    gm().OnDownButtonDown();
    Run("soft drop", 30);
    gm().OnDownButtonUp();
  }
  // The options panel over the paused game, another skin, and back. The button's picture for
  // sharing leaves its texture bound; the window draws to the screen once that is let go.
  gm().OnOptionsButtonClick();
  engine::RenderTexture::active(nullptr);
  Run("options", 4);
  if (Option* option = gui().option ? gui().option->GetComponent<Option>() : nullptr) {
    option->OnSkinToggleChange(3);
    Run("skin 3", 3);
    option->OnOkButtonClick();
  }
  Run("options closed", 20);
  gui().exitGame->SetActive(true);
  Run("exit dialog", 3);
  gui().OnNoExitGameButtonClick();
  Run("back to the game", 60);
  EXPECT_GT(smallFrames, frames / 2) << "most frames of play redraw under a tenth of the picture";
}

}  // namespace
