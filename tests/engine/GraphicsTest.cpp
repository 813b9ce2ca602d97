#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Window.h"

using namespace engine;

namespace {

struct RGB {
  int r, g, b;
};

class Offscreen : public ::testing::Test {
 protected:
  // Uses outW and outH as they are at this moment, so a derived fixture that wants another size
  // must set them first.
  void SetUp() override { ASSERT_TRUE(gfx.InitOffscreen(outW, outH)); }

  // Also overwrites w and h with the size of the bound target. At depends on both, so Read has to
  // be called again after drawing or after switching targets.
  void Read() { ASSERT_TRUE(gfx.ReadPixelsRGB(pixels, w, h)); }
  RGB At(int x, int y) const {
    // Rows from the top, three bytes a pixel without row padding. At width 64, (5, 45) starts at
    // byte (45 * 64 + 5) * 3 = 8655.
    const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  static void ExpectNear(RGB got, RGB want, int tolerance, const char* where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
  }
  // The process id keeps files of parallel runs apart.
  std::filesystem::path TempFile(const char* name) const {
    return std::filesystem::temp_directory_path() /
           (std::string("stackwell_gfx_") + std::to_string(::getpid()) + "_" + name);
  }

  int outW = 64, outH = 100;
  Graphics gfx;
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
};

const Color kBlack{0, 0, 0, 1};
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

TEST(ColorTest, EightBitChannelsAndRectEdges) {
  // 51 / 255 is 0.2, and an alpha left out means opaque.
  EXPECT_EQ(FromRGBA8(255, 0, 51), (Color{1, 0, 0.2f, 1}));
  EXPECT_EQ(FromRGBA8(0, 0, 0, 0).a, 0.0f);
  // Half-open: neighbouring rects never both claim their shared edge.
  const RectF r{10, 20, 5, 5};
  EXPECT_TRUE(r.Contains(10, 20));
  EXPECT_TRUE(r.Contains(14.9f, 24.9f));
  EXPECT_FALSE(r.Contains(15, 22));
  EXPECT_FALSE(r.Contains(12, 25));
  EXPECT_EQ((Vec2{1, 2} + Vec2{3, 4}) * 2.0f, (Vec2{8, 12}));
  EXPECT_EQ((Vec3{1, 2, 3} - Vec3{1, 1, 1}), (Vec3{0, 1, 2}));
}

TEST_F(Offscreen, ShapesLandOnTheirPixels) {
  EXPECT_EQ(gfx.Width(), 64);
  EXPECT_EQ(gfx.Height(), 100);
  gfx.Clear(kBlack);
  gfx.FillRect({10, 10, 20, 10}, kRed);
  gfx.DrawRect({40, 10, 20, 20}, kBlue, 3);
  gfx.FillRect({0, 40, 10, 10}, Color{1, 1, 1, 0.5f});  // blends over black
  gfx.FillCircle(20, 70, 10, kGreen);
  gfx.FillRoundedRect({40, 50, 20, 40}, 8, kRed);
  Read();
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 100);

  // Points sit on both sides of each edge. The fill covers x 10 to 29 and y 10 to 19, so (29, 19)
  // is its last pixel and (30, 15) is outside. The 3-pixel stroke grows inwards: x 40 to 42 is
  // blue, 43 is hole. (12, 62) is 8 * sqrt(2), about 11.3, from the circle's centre, beyond its
  // radius of 10. Half-alpha white over black is 127.5, hence 128 with a small tolerance.
  struct Case {
    int x, y;
    RGB want;
    const char* where;
  } cases[] = {
      {10, 10, {255, 0, 0}, "fill top-left"},
      {29, 19, {255, 0, 0}, "fill bottom-right"},
      {30, 15, {0, 0, 0}, "just right of the fill"},
      {15, 20, {0, 0, 0}, "just below the fill"},
      {40, 10, {0, 0, 255}, "stroke corner"},
      {42, 20, {0, 0, 255}, "stroke left side, inside the rect"},
      {43, 20, {0, 0, 0}, "hole of the stroke"},
      {50, 20, {0, 0, 0}, "middle of the stroke"},
      {5, 45, {128, 128, 128}, "half-alpha white over black"},
      {20, 70, {0, 255, 0}, "circle centre"},
      {27, 70, {0, 255, 0}, "inside the circle's edge"},
      {12, 62, {0, 0, 0}, "circle's bounding box corner"},
      {50, 70, {255, 0, 0}, "rounded rect centre"},
      {40, 70, {255, 0, 0}, "rounded rect straight side"},
      {40, 50, {0, 0, 0}, "rounded rect cut corner"},
      {59, 89, {0, 0, 0}, "rounded rect cut corner, bottom-right"},
  };
  for (const Case& c : cases) ExpectNear(At(c.x, c.y), c.want, 2, c.where);
}

TEST_F(Offscreen, ShapesAndScaledCopiesMadeOnceDrawTheSamePixelsAsDrawnEachTime) {
  outW = 160, outH = 120;
  ASSERT_TRUE(gfx.InitOffscreen(outW, outH));
  Texture sprite = gfx.CreateRenderTarget(16, 16);
  ASSERT_TRUE(sprite.Valid());
  auto paint = [&](Color ink) {
    Graphics::TargetScope into(gfx, &sprite);
    gfx.Clear(Color{0, 0, 0, 0});
    gfx.FillRect({2, 2, 12, 12}, ink);
    gfx.FillCircle(8, 8, 5, FromRGBA8(255, 255, 255, 128));
  };
  const Font sans = gfx.LoadFont(Graphics::FindFont("DejaVuSans"), 14);
  ASSERT_TRUE(sans.Valid());
  // Opaque and translucent shapes over each other, the same shape at other places (drawn from
  // the cache), at half pixels, and cut by a clip; the sprite scaled, tinted and faded, also
  // across the screen's edge and the clip, and the same faded copy over other colours; tinted
  // and faded text, also across the edge and the clip (both blended by our own loop).
  auto scene = [&] {
    gfx.Clear(FromRGBA8(40, 90, 160));
    for (int i = 0; i < 3; ++i) {
      const float dx = 37.5f * float(i), dy = 3.25f * float(i);
      gfx.FillRoundedRect({4 + dx, 4 + dy, 33, 50}, 9, FromRGBA8(30, 30, 36));
      gfx.FillCircle(20.5f + dx, 70 + dy, 14.3f, FromRGBA8(0, 0, 0, 56));
      gfx.FillCircle(20 + dx, 70 + dy, 12, FromRGBA8(245, 200, 60));
      gfx.FillCircle(16 + dx, 66 + dy, 5, FromRGBA8(255, 255, 255, 71));
      gfx.DrawTexture(sprite, {8.6f + dx, 90.3f, 11.3f, 11.3f}, Color{1, 1, 1, 1});
      gfx.DrawTexture(sprite, {22.2f + dx, 90.3f, 11.3f, 11.3f}, FromRGBA8(255, 255, 255, 41));
      gfx.DrawTexture(sprite, {8.6f + dx, 104.7f, 27.f, 13.f}, FromRGBA8(90, 255, 120, 200));
      gfx.DrawTexture(sprite, {10.2f + dx, 20.3f + dy, 11.3f, 11.3f}, FromRGBA8(255, 255, 255, 41));
      gfx.DrawText(sans, "Ag 42", 2 + dx, 40 + dy, FromRGBA8(230, 240, 30, 140 + 50 * i));
    }
    gfx.DrawText(sans, "edge", -9, 100, FromRGBA8(20, 20, 20));
    gfx.DrawTexture(sprite, {-5.5f, 20, 11.3f, 11.3f}, Color{1, 1, 1, 1});
    const RectF clip{120, 10, 30, 40};
    gfx.SetClip(&clip);
    gfx.FillCircle(130, 30, 25, FromRGBA8(200, 60, 60));
    gfx.FillRoundedRect({110, 20, 50, 50}, 12, FromRGBA8(255, 255, 255, 120));
    gfx.DrawTexture(sprite, {140.4f, 40.4f, 20.f, 20.f}, Color{1, 1, 1, 1});
    gfx.DrawTexture(sprite, {125.f, 12.f, 11.3f, 11.3f}, FromRGBA8(255, 255, 255, 41));
    gfx.DrawTexture(sprite, {113.f, 30.f, 11.3f, 11.3f}, FromRGBA8(255, 255, 255, 41));
    gfx.DrawText(sans, "clipped", 112, 44, FromRGBA8(10, 30, 200, 220));
    gfx.SetClip(nullptr);
  };
  auto drawnBothWays = [&](const char* what) {
    SCOPED_TRACE(what);
    gfx.UseShapeCache(false);
    scene();
    Read();
    const std::vector<std::uint8_t> eachTime = pixels;
    gfx.UseShapeCache(true);
    for (int round = 0; round < 2; ++round) {  // making them, then drawing what was made
      SCOPED_TRACE(round == 0 ? "first drawing" : "from what was made");
      scene();
      Read();
      ASSERT_EQ(pixels.size(), eachTime.size());
      std::size_t differ = 0;
      for (std::size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != eachTime[i];
      EXPECT_EQ(differ, 0u);
    }
  };
  paint(kRed);
  drawnBothWays("the sprite painted");
  paint(kBlue);
  drawnBothWays("the sprite painted again");  // its scaled copies must follow
}

// A clear that rows of opaque fills cover again is left out of a kept-picture frame; one row
// missing, one row only half as wide, or a translucent row in between, and it shows there.
TEST_F(Offscreen, FillsCoveredAtOnceAreLeftOutWithoutChangingAPixel) {
  struct Case {
    const char* what;
    int gap;          // a row not filled again, or -1
    int halfRow;      // a row filled only on its left half, or -1
    bool translucent;  // a translucent row half way, which sees the clear
  };
  const Case cases[] = {
      {"covered whole", -1, -1, false},
      {"a row missing", 57, -1, false},
      {"a row half as wide", -1, 30, false},
      {"a translucent row between", -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto frame = [&] {
      gfx.Clear(kBlue);  // what a fill wrongly left out would show
      gfx.BeginFrame();
      gfx.Clear(kRed);
      for (int y = 0; y < outH; ++y) {
        if (y == c.gap) continue;
        const float width = y == c.halfRow ? float(outW) / 2 : float(outW);
        gfx.FillRect({0, float(y) + 0.25f, width, 1}, FromRGBA8(0, 2 * y % 256, 90));
        if (c.translucent && y == outH / 2) gfx.FillRect({4, 4, 20, 20}, FromRGBA8(255, 255, 255, 100));
      }
      gfx.EndFrame();
      Read();
      return pixels;
    };
    gfx.UseShapeCache(false);
    const std::vector<std::uint8_t> asSdlDrawsIt = frame();
    gfx.UseShapeCache(true);
    EXPECT_EQ(frame(), asSdlDrawsIt);
    if (c.gap >= 0) ExpectNear(At(3, c.gap), {255, 0, 0}, 0, "the row left out shows the clear");
    if (c.halfRow >= 0) ExpectNear(At(outW - 3, c.halfRow), {255, 0, 0}, 0, "so does the half not filled");
  }
}

TEST_F(Offscreen, GradientRunsFromTopColourToBottomColour) {
  gfx.Clear(kBlack);
  // Red and blue change by 200 over 100 rows, about 2 a row, so the first and last rows lie within
  // the tolerance of the end colours and row 50 is near 100. The two middle points are on opposite
  // sides of either diagonal, so both triangles of the rectangle are checked.
  gfx.FillVerticalGradient({0, 0, 64, 100}, FromRGBA8(0, 40, 200), FromRGBA8(200, 40, 0));
  Read();
  ExpectNear(At(32, 0), {0, 40, 200}, 6, "top row");
  ExpectNear(At(32, 99), {200, 40, 0}, 6, "bottom row");
  ExpectNear(At(5, 50), {100, 40, 100}, 8, "middle");
  ExpectNear(At(60, 50), {100, 40, 100}, 8, "middle, other triangle");
  EXPECT_LT(At(32, 25).r, At(32, 75).r);
}

TEST_F(Offscreen, RenderTargetAndUploadedTextureDrawBack) {
  Texture target = gfx.CreateRenderTarget(8, 4);
  ASSERT_TRUE(target.Valid());
  {
    Graphics::TargetScope into(gfx, &target);
    ASSERT_TRUE(into.ok());
    EXPECT_FALSE(gfx.DrawingToScreen());
    gfx.Clear(kGreen);
    Read();
    EXPECT_EQ(w, 8);  // reads the bound target, not the screen
    EXPECT_EQ(h, 4);
    ExpectNear(At(7, 3), {0, 255, 0}, 0, "target");
    EXPECT_EQ(gfx.Width(), 64);  // the screen size does not follow the target
  }
  EXPECT_TRUE(gfx.DrawingToScreen());

  Texture rgb = gfx.CreateTextureRGB(2, 1);
  const std::uint8_t redBlue[] = {255, 0, 0, 0, 0, 255};
  ASSERT_TRUE(gfx.UploadRGB(rgb, redBlue, 2, 1));
  {
    LogCapture log;
    // 1 by 2 needs the same six bytes as 2 by 1, so this must be refused for its shape, not for
    // the amount of data.
    EXPECT_FALSE(gfx.UploadRGB(rgb, redBlue, 1, 2));
    EXPECT_FALSE(log.Lines().empty());
  }

  gfx.Clear(kBlack);
  gfx.DrawTexture(target, {0, 0, 16, 8}, Color{1, 1, 1, 1});
  gfx.DrawTexture(target, {0, 10, 16, 8}, Color{1, 0, 1, 1});  // tint removes the green
  gfx.DrawTexture(rgb, {20, 0, 20, 10}, Color{});
  Read();
  // The 8 by 4 target is drawn at twice its size and ends at (15, 7). Each texel of the 2 by 1
  // texture becomes 10 pixels wide, left from x 20 and right from x 30; the points at 22 and 37
  // keep away from the seam between them.
  ExpectNear(At(15, 7), {0, 255, 0}, 0, "scaled target");
  ExpectNear(At(16, 7), {0, 0, 0}, 0, "beside the target");
  ExpectNear(At(5, 15), {0, 0, 0}, 0, "tinted target");
  ExpectNear(At(22, 5), {255, 0, 0}, 0, "left texel");
  ExpectNear(At(37, 5), {0, 0, 255}, 0, "right texel");
}

// Kept-picture frames redraw what changed and nothing else, clip as the scene clipped, and
// start over in full when a texture they may show was filled.
TEST_F(Offscreen, KeptFramesRedrawOnlyWhatChanged) {
  Texture rgb = gfx.CreateTextureRGB(1, 1);
  const std::uint8_t red[] = {255, 0, 0}, blue[] = {0, 0, 255};
  ASSERT_TRUE(gfx.UploadRGB(rgb, red, 1, 1));
  float circleX = 20;
  // Issues the same calls each time; between frames only circleX or the texture's contents change.
  // The result of EndFrame tells whether anything had to be redrawn.
  auto frame = [&] {
    gfx.BeginFrame();
    gfx.Clear(kBlack);
    gfx.FillRect({0, 0, 64, 10}, kGreen);
    gfx.FillCircle(circleX, 50, 8, Color{1, 1, 1, 0.5f});
    const RectF clip{0, 80, 10, 20};
    gfx.SetClip(&clip);
    gfx.FillRect({0, 80, 64, 20}, kBlue);  // only its left 10 pixels show
    gfx.SetClip(nullptr);
    gfx.DrawTexture(rgb, {40, 0, 4, 4});
    return gfx.EndFrame();
  };
  EXPECT_TRUE(frame());
  EXPECT_EQ(gfx.LastRedrawnPixels(), 64 * 100);  // the first frame is whole
  EXPECT_FALSE(frame());
  EXPECT_EQ(gfx.LastRedrawnPixels(), 0);
  circleX = 30;
  EXPECT_TRUE(frame());
  EXPECT_GT(gfx.LastRedrawnPixels(), 0);
  // The circle has radius 8 and moves from x 20 to 30, so both places together span about 26 by 16
  // pixels, roughly 416, well under this bound of 1920.
  EXPECT_LT(gfx.LastRedrawnPixels(), 64 * 30);  // around the old and the new circle only
  Read();
  ExpectNear(At(12, 50), {0, 0, 0}, 0, "where the circle was");
  ExpectNear(At(30, 50), {128, 128, 128}, 1, "where it is");
  ExpectNear(At(5, 90), {0, 0, 255}, 0, "inside the clip");
  ExpectNear(At(20, 90), {0, 0, 0}, 0, "outside the clip");
  ExpectNear(At(41, 1), {255, 0, 0}, 0, "texture");
  // The draw calls stay identical and only the texture's contents differ, so comparing calls alone
  // would miss the change.
  ASSERT_TRUE(gfx.UploadRGB(rgb, blue, 1, 1));
  EXPECT_TRUE(frame());
  EXPECT_EQ(gfx.LastRedrawnPixels(), 64 * 100);
  Read();
  ExpectNear(At(41, 1), {0, 0, 255}, 0, "refilled texture");
  // Drawn over outside a frame, the picture is no longer the kept one.
  gfx.FillRect({0, 0, 64, 100}, kRed);
  EXPECT_TRUE(frame());
  EXPECT_EQ(gfx.LastRedrawnPixels(), 64 * 100);
  Read();
  ExpectNear(At(20, 90), {0, 0, 0}, 0, "outside the clip, after a full frame");
}

// Each scope puts back exactly the target it found, however it is left: nested captures and
// one that fails to bind never leave the screen switched off.
TEST_F(Offscreen, TargetScopesRestoreWhatTheyFound) {
  // The widths 8, 2 and 64 all differ, so the width Read reports shows which target is bound.
  Texture outer = gfx.CreateRenderTarget(8, 4);
  Texture inner = gfx.CreateRenderTarget(2, 2);
  Texture plain = gfx.CreateTextureRGB(2, 2);
  {
    Graphics::TargetScope a(gfx, &outer);
    ASSERT_TRUE(a.ok());
    {
      Graphics::TargetScope b(gfx, &inner);
      ASSERT_TRUE(b.ok());
      Read();
      EXPECT_EQ(w, 2);
    }
    {
      LogCapture log;
      Graphics::TargetScope bad(gfx, &plain);  // not drawable: refused, target unchanged
      EXPECT_FALSE(bad.ok());
      EXPECT_FALSE(log.Lines().empty());
      Read();
      EXPECT_EQ(w, 8);
    }
    Read();
    EXPECT_EQ(w, 8);
    {
      // A null target binds the screen inside the outer scope; when this scope ends, drawing must
      // go back to outer and not stay on the screen.
      Graphics::TargetScope screen(gfx, nullptr);
      EXPECT_TRUE(gfx.DrawingToScreen());
    }
    EXPECT_FALSE(gfx.DrawingToScreen());
  }
  EXPECT_TRUE(gfx.DrawingToScreen());
  Read();
  EXPECT_EQ(w, outW);
}

TEST_F(Offscreen, SavedImagesLoadBack) {
  gfx.Clear(kBlack);
  gfx.FillRect({0, 0, 32, 100}, FromRGBA8(200, 100, 50));
  const auto png = TempFile("frame.png");
  const auto jpg = TempFile("frame.jpg");
  ASSERT_TRUE(gfx.SavePNG(png.string()));
  ASSERT_TRUE(gfx.SaveJPG(jpg.string(), 75));

  // PNG keeps the exact colours, while JPEG is lossy and gets a tolerance.
  struct Case {
    std::filesystem::path path;
    int tolerance;
  } cases[] = {{png, 0}, {jpg, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    Texture loaded = gfx.LoadTexture(c.path.string());
    ASSERT_TRUE(loaded.Valid());
    EXPECT_EQ(loaded.Width(), 64);
    EXPECT_EQ(loaded.Height(), 100);
    // Blue matches neither half of the picture, so pixels left from before could not pass for the
    // loaded image. The points checked are also far from the edge at x 32, where JPEG may blur.
    gfx.Clear(kBlue);
    gfx.DrawTexture(loaded, {0, 0, 64, 100});
    Read();
    ExpectNear(At(10, 50), {200, 100, 50}, c.tolerance, "painted half");
    ExpectNear(At(50, 50), {0, 0, 0}, c.tolerance, "cleared half");
    std::filesystem::remove(c.path);
  }

  LogCapture log;
  EXPECT_FALSE(gfx.LoadTexture(TempFile("missing.png").string()).Valid());
  EXPECT_TRUE(log.Contains("missing.png"));
  // A 2 by 2 RGB image needs 12 bytes; with 5 the save must fail.
  EXPECT_FALSE(Graphics::SaveTextureJPG(std::vector<std::uint8_t>(5), 2, 2, jpg.string(), 75));
}

TEST_F(Offscreen, TexturesDieWithTheirRenderer) {
  Texture t = gfx.CreateTextureRGB(4, 4);
  Texture target = gfx.CreateRenderTarget(4, 4);
  ASSERT_TRUE(t.Valid());
  // Resizing invalidates the textures made before it. Their handles stay usable as objects but
  // report themselves invalid, and binding the old target is refused with the screen still bound.
  gfx.Resize(32, 20);
  EXPECT_EQ(gfx.Width(), 32);
  EXPECT_EQ(gfx.Height(), 20);
  EXPECT_FALSE(t.Valid());
  {
    Graphics::TargetScope into(gfx, &target);
    EXPECT_FALSE(into.ok());
  }
  EXPECT_TRUE(gfx.DrawingToScreen());
  gfx.DrawTexture(t, {0, 0, 4, 4});  // ignored, not a use of freed memory

  Texture moved = gfx.CreateTextureRGB(4, 4);
  Texture other = std::move(moved);
  EXPECT_FALSE(moved.Valid());
  EXPECT_TRUE(other.Valid());
  // The handle was moved after creation, and shutdown must still reach it in its new place.
  gfx.Shutdown();
  EXPECT_FALSE(other.Valid());
  // The destructors of t, target and other run after the renderer is gone.
}

TEST(FindFontTest, FindsInstalledFamiliesByStem) {
  struct Case {
    const char* family;
    const char* file;
  } cases[] = {
      {"DSEG7Classic-Regular", "DSEG7Classic-Regular.ttf"},
      {"DSEG7Classic-Bold", "DSEG7Classic-Bold.ttf"},
      {"DejaVuSans", "DejaVuSans.ttf"},
      {"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
      {"NotoSans", "NotoSans-Regular.ttf"},
  };
  // An exact stem is preferred, so "DejaVuSans" does not pick the bold file; "NotoSans" has to
  // resolve to its "-Regular" file. These fonts must be installed for the test to pass.
  for (const Case& c : cases) {
    const std::string path = Graphics::FindFont(c.family);
    EXPECT_EQ(std::filesystem::path(path).filename(), c.file) << c.family;
    EXPECT_TRUE(std::filesystem::exists(path)) << c.family;
  }
  LogCapture log;
  EXPECT_EQ(Graphics::FindFont("NoSuchFamily-Anywhere"), "");
  EXPECT_TRUE(log.Contains("NoSuchFamily-Anywhere"));
}

class TextTest : public Offscreen {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which creates the renderer at this width.
    outW = 200;
    Offscreen::SetUp();
    digits = gfx.LoadFont(Graphics::FindFont("DSEG7Classic-Regular"), 40);
    ASSERT_TRUE(digits.Valid());
    gfx.Clear(kPanel);
  }
  // The panel colour sums to 465 and the ink to 64. Pure red of 200 sums to exactly 200 and so is
  // not dark, which the cache test relies on to tell its two copies apart.
  static bool Dark(RGB p) { return p.r + p.g + p.b < 200; }
  // Bounding box of the dark pixels, or nothing.
  std::optional<RectF> InkBox() const {
    // Starts as an inverted box that the first dark pixel turns into a real one; x1 still at -1
    // means there was none. Both ends are inclusive, so the size adds one: dark columns 20 to 24
    // are 5 wide.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Dark(At(x, y))) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    return RectF{float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
  }

  const Color kPanel = FromRGBA8(158, 173, 134);
  const Color kInk = FromRGBA8(20, 24, 20);
  Font digits;
};

TEST_F(TextTest, SegmentEightInksAllThreeBarsInsideItsMeasuredBox) {
  const Vec2 size = gfx.MeasureText(digits, "8");
  EXPECT_GT(size.x, 10);
  EXPECT_LT(size.x, size.y);  // a digit cell is taller than wide
  EXPECT_NEAR(size.y, digits.LineHeight(), 1);
  EXPECT_NEAR(gfx.MeasureText(digits, "88").x, 2 * size.x, 2);

  gfx.DrawText(digits, "8", 20, 10, kInk);
  Read();
  const auto ink = InkBox();
  ASSERT_TRUE(ink);
  EXPECT_GE(ink->x, 20);
  EXPECT_GE(ink->y, 10);
  EXPECT_LE(ink->x + ink->w, 20 + size.x);
  EXPECT_LE(ink->y + ink->h, 10 + size.y);
  EXPECT_GT(ink->h, size.y / 2);

  // Down the middle column an "8" crosses the top, middle and bottom bars.
  const int cx = int(ink->x + ink->w / 2);
  int bars = 0;
  bool inBar = false;
  for (int y = 0; y < h; ++y) {
    const bool d = Dark(At(cx, y));
    // Counts changes from light to dark, so the thickness of a bar does not matter.
    if (d && !inBar) ++bars;
    inBar = d;
  }
  EXPECT_EQ(bars, 3);
}

TEST_F(TextTest, AlignmentPlacesTheLineAgainstX) {
  const Vec2 size = gfx.MeasureText(digits, "12");
  struct Case {
    Align align;
    float left;  // where the line box starts for x = 100
  } cases[] = {{Align::Left, 100}, {Align::Center, 100 - size.x / 2}, {Align::Right, 100 - size.x}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.align));
    gfx.Clear(kPanel);
    gfx.DrawText(digits, "12", 100, 20, kInk, c.align);
    Read();
    const auto ink = InkBox();
    ASSERT_TRUE(ink);
    // Ink may be narrower than its line box, so it is only required to lie inside it, with a pixel
    // to spare for rounding a half width.
    EXPECT_GE(ink->x, c.left - 1);
    EXPECT_LE(ink->x + ink->w, c.left + size.x + 1);
  }
  const Font sans = gfx.LoadFont(Graphics::FindFont("DejaVuSans"), 16);
  const Vec2 one = gfx.MeasureText(sans, "SCORE");
  const Vec2 two = gfx.MeasureText(sans, "SCORE\nHI-SCORE");
  // A newline starts a second line, and the measured width is that of the wider one.
  EXPECT_GT(two.y, 1.5f * one.y);
  EXPECT_GT(two.x, one.x);
}

TEST_F(TextTest, CachedLinesAreReusedAndTinted) {
  // Loading and measuring may already have created textures, so the checks compare with this
  // count.
  const std::size_t before = gfx.TextTexturesCreated();
  gfx.DrawText(digits, "1230", 0, 0, kInk);
  gfx.DrawText(digits, "1230", 0, 50, FromRGBA8(200, 0, 0));
  // Two colours share one texture: the colour is applied when drawing and is not part of what
  // identifies a cached line.
  EXPECT_EQ(gfx.TextTexturesCreated(), before + 1);
  EXPECT_EQ(gfx.TextCacheSize(), 1u);
  Read();
  const auto top = InkBox();  // only the dark copy counts as ink
  ASSERT_TRUE(top);
  EXPECT_LT(top->y + top->h, 50);
  bool redSeen = false;
  for (int y = 50; y < h && !redSeen; ++y)
    for (int x = 0; x < w && !redSeen; ++x) redSeen = At(x, y).r > 190 && At(x, y).g < 40;
  EXPECT_TRUE(redSeen);

  // Least recently drawn lines go first once the cache is full.
  for (int i = 0; i < int(Graphics::kTextCacheCapacity) + 40; ++i)
    gfx.DrawText(digits, std::to_string(i), 0, 0, kInk);
  EXPECT_EQ(gfx.TextCacheSize(), Graphics::kTextCacheCapacity);
  std::size_t created = gfx.TextTexturesCreated();
  // The last line the loop drew is still cached and needs no new texture. "1230" was drawn before
  // the loop and has been pushed out, so it is made again.
  gfx.DrawText(digits, std::to_string(Graphics::kTextCacheCapacity + 39), 0, 0, kInk);
  EXPECT_EQ(gfx.TextTexturesCreated(), created);
  gfx.DrawText(digits, "1230", 0, 0, kInk);
  EXPECT_EQ(gfx.TextTexturesCreated(), created + 1);
}

TEST(WindowTest, OpensUnderTheDummyDriverAndPolls) {
  const char* previous = std::getenv("SDL_VIDEODRIVER");
  // Copied because setenv may invalidate the pointer. The inner block then destroys the window and
  // its graphics before the variable is restored.
  const std::string saved = previous ? previous : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  {
    Window window;
    if (!window.Open("Stackwell test", 120, 200, true)) {
      // GTEST_SKIP returns from the test, so the variable has to be put back first.
      if (previous) setenv("SDL_VIDEODRIVER", saved.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
      GTEST_SKIP() << "no window could be opened";
    }
    EXPECT_EQ(window.Width(), 120);
    EXPECT_EQ(window.Height(), 200);
    EXPECT_NE(window.Native(), nullptr);

    Graphics gfx;
    ASSERT_TRUE(gfx.InitWindow(window));
    EXPECT_FALSE(gfx.IsOffscreen());
    EXPECT_EQ(gfx.Width(), 120);
    gfx.Clear(kRed);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    // Read before Present, as the contents of the back buffer are not guaranteed afterwards.
    ASSERT_TRUE(gfx.ReadPixelsRGB(px, w, h));
    EXPECT_EQ(px[0], 255);
    EXPECT_TRUE(gfx.Present());

    std::vector<InputEvent> events;
    window.PollEvents(events);
    for (const InputEvent& e : events) EXPECT_NE(e.type, InputEvent::Type::Quit);
    window.WaitEventUntil(std::chrono::steady_clock::now());  // returns at once, keeping any event queued
    window.PollEvents(events);
    // The renderer draws into the window, so it is shut down before the window closes.
    gfx.Shutdown();
    window.Close();
    EXPECT_FALSE(window.IsOpen());
  }
  if (previous) setenv("SDL_VIDEODRIVER", saved.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace

namespace {

// An outline at fractional places and sizes (a layout scaled to the screen): its sides meet at
// all four corners, none stops short or runs past another, and a fill inside it stays inside.
TEST_F(Offscreen, OutlinesAreClosedAtAnySize) {
  struct Case {
    RectF rect;
    float thickness;
  };
  const Case cases[] = {{{10.4f, 20.6f, 30.3f, 17.5f}, 1.5f}, {{5.5f, 5.5f, 20.5f, 40.5f}, 2.f},
                        {{3.7f, 60.2f, 50.9f, 31.7f}, 3.4f}, {{20.2f, 4.8f, 7.3f, 9.6f}, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) + " " + std::to_string(c.rect.w) + "x" +
                 std::to_string(c.rect.h));
    gfx.Clear(kBlack);
    gfx.FillRect(c.rect, kBlue);  // a fill of the same rect, as a swatch under its outline
    gfx.DrawRect(c.rect, kRed, c.thickness);
    Read();
    const int x0 = int(std::round(c.rect.x)), y0 = int(std::round(c.rect.y));
    const int x1 = int(std::round(c.rect.x + c.rect.w)) - 1, y1 = int(std::round(c.rect.y + c.rect.h)) - 1;
    auto red = [&](int x, int y) { return At(x, y).r > 200 && At(x, y).b < 50; };
    for (int x = x0; x <= x1; ++x) {
      EXPECT_TRUE(red(x, y0)) << "top at " << x;
      EXPECT_TRUE(red(x, y1)) << "bottom at " << x;
    }
    for (int y = y0; y <= y1; ++y) {
      EXPECT_TRUE(red(x0, y)) << "left at " << y;
      EXPECT_TRUE(red(x1, y)) << "right at " << y;
    }
    // Nothing of the outline or of the fill outside the rect.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x < x0 || x > x1 || y < y0 || y > y1) {
          const RGB p = At(x, y);
          ASSERT_TRUE(p.r < 20 && p.b < 20) << "spilled at " << x << "," << y;
        }
  }
}

}  // namespace
