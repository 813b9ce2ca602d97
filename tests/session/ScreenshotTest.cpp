/*
 * Checks the pictures the game takes of itself, and the small helpers that store and share them.
 * The Screenshot fixture sets up graphics and a scratch folder; its tests bring the game to the
 * idle screen, usually start play with a score unlike the high score, and then take a picture.
 * They look at the digits while the picture is drawn, at its pixels, at the drawing target
 * afterwards, and at the file and text handed to the share sheet. The last tests need no game and
 * call the image, shuffle and link helpers directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "screen/NumberScore.h"
#include "services/Util.h"
#include "services/UtilExtension.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

namespace {

// Notes what the score digits show whenever a camera draws it.
class DigitsSpy : public engine::Drawable {
 public:
  std::vector<std::string> seen;
  // Reads the display at the moment of drawing. The score is put back by the time TakeScreenShot
  // returns, so a check made afterwards could not see the swap.
  void Draw(const engine::DrawContext&) override { seen.push_back(GUIManager::instance()->score->Displayed()); }
};

class Screenshot : public GameFixture {
 protected:
  Screenshot() {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("stackwell-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Device::SetPersistentDataPath(dir.string());
    // The pictures take the size of this surface, which is why the tests expect 360 by 640.
    UseGraphics(360, 640);
  }
  ~Screenshot() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(Screenshot, ThePictureShowsTheHighScoreButTheScreenKeepsTheGameScore) {
  engine::Prefs::Current().SetInt("HightScore", 5000);
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  g.Score(1200);
  auto* spy = scene->CreateObject("spy")->AddComponent<DigitsSpy>();
  g.TakeScreenShot();
  // No frame is stepped after the spy is added, so the single draw is the capture's own. A second
  // one would mean the scene was drawn again with other digits.
  ASSERT_EQ(spy->seen.size(), 1u);
  EXPECT_EQ(spy->seen[0], "__5000");
  EXPECT_EQ(g.Score(), 1200);
  EXPECT_EQ(gui().score->Displayed(), "__1200");
  const engine::Texture2D& picture = g.ShareTexture();
  EXPECT_EQ(picture.width, 360);
  EXPECT_EQ(picture.height, 640);
  EXPECT_EQ(picture.rgb.size(), 360u * 640u * 3u);
}

// Every way a picture is taken leaves frames drawn to the screen, in every state: a capture
// that left its off-screen image bound froze the window on the last frame it showed.
TEST_F(Screenshot, EveryCaptureLeavesTheScreenAsTheDrawingTarget) {
  struct Case {
    const char* name;
    bool playing;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*capture)(GameManager&);
  };
  const Case cases[] = {
      {"options button, idle", false, [](GameManager& g) { g.OnOptionsButtonClick(); }},
      {"options button, playing", true, [](GameManager& g) { g.OnOptionsButtonClick(); }},
      {"share button", false, [](GameManager&) { GUIManager::instance()->OnShareButtonClick(); }},
      {"share picture read alone", false, [](GameManager& g) { g.ShareTexture(); }},
      {"screenshot alone", true, [](GameManager& g) { g.TakeScreenShot(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartToReady();
    GameManager& g = gm();
    if (c.playing) GameManagerProbe::Play(g);
    c.capture(g);
    EXPECT_TRUE(graphics->DrawingToScreen());
    // Checked again after two frames, since the target has to stay right once normal drawing goes
    // on, not only when the capture returns.
    Step(2);
    EXPECT_TRUE(graphics->DrawingToScreen());
    // Takes the game down so that the next case starts from a new one, not from the state this
    // capture left.
    Unbuild();
  }
}

// The score digits' corner of a picture: the HUD's top right.
std::vector<uint8_t> DigitsRegion(const engine::Texture2D& p) {
  std::vector<uint8_t> region;
  // The corner is given in a 720 by 1280 layout and scaled to the picture, multiplying before the
  // integer division. At 360 by 640 it covers rows 60 to 104 and columns 230 to 324.
  for (int y = p.height * 120 / 1280; y < p.height * 210 / 1280; ++y)
    for (int x = p.width * 460 / 720; x < p.width * 650 / 720; ++x)
      for (int c = 0; c < 3; ++c) region.push_back(p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c]);
  return region;
}

// ReadPixels is given no source here and reads whatever target is active, so this must directly
// follow TakeScreenShot, before any frame.
engine::Texture2D ReadActive() {
  engine::Texture2D p;
  p.ReadPixels();
  return p;
}

TEST_F(Screenshot, ThePictureDigitsAreDrawnAsTheHighScoreWouldBe) {
  engine::Prefs::Current().SetInt("HightScore", 5000);
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  g.Score(1200);
  g.TakeScreenShot();
  std::vector<uint8_t> swapped = DigitsRegion(ReadActive());
  // The same screen showing 5000 for real.
  g.gameState = GameState::Pause;
  // Paused, the capture draws the score as it stands, so this picture shows a real 5000. The 1200
  // taken the same way below must differ, which proves that the region really holds the digits.
  g.Score(5000);
  g.TakeScreenShot();
  std::vector<uint8_t> real = DigitsRegion(ReadActive());
  g.Score(1200);
  g.TakeScreenShot();
  std::vector<uint8_t> other = DigitsRegion(ReadActive());
  // The active target is a class-wide setting, so it is cleared once the last picture has been
  // read.
  engine::RenderTexture::active(nullptr);
  EXPECT_EQ(swapped, real);
  EXPECT_NE(swapped, other);
}

TEST_F(Screenshot, TheSharePictureIsFixedAtTheFirstRequest) {
  StartToReady();
  GameManager& g = gm();
  g.TakeScreenShot();
  // A copy of the pixels: a reference into the kept picture would only be compared with itself.
  std::vector<uint8_t> first = g.ShareTexture().rgb;
  GameManagerProbe::Play(g);
  // Two seconds' worth of frames at 60 a second change the board, so a picture taken anew would
  // not match the first.
  Step(120);
  g.TakeScreenShot();
  EXPECT_EQ(g.ShareTexture().rgb, first);
}

TEST_F(Screenshot, ShareWritesTheJpegAndHandsTheHighScoreTextToTheSheet) {
  engine::Prefs::Current().SetInt("HightScore", 777);
  StartToReady();
  GameManagerProbe::Play(gm());
  // A game score far from 777 shows which of the two numbers goes into the text.
  gm().Score(10);
  gui().OnShareButtonClick();
  auto bytes = Util::LoadImageData("share");
  ASSERT_TRUE(bytes);
  ASSERT_GT(bytes->size(), 3u);
  EXPECT_EQ((*bytes)[0], 0xFF);  // a JPEG starts FF D8
  EXPECT_EQ((*bytes)[1], 0xD8);
  // Must stop the test here, because back() on an empty list is undefined.
  ASSERT_FALSE(engine::Device::Shared().empty());
  const auto& shared = engine::Device::Shared().back();
  EXPECT_EQ(shared.text,
            "I scored 777 points at a stackwell game which recalls the memory of your childhood! Check it out on the "
            "CH Play. \n " +
                GameConfig::APP_URL());
  EXPECT_EQ(shared.file, dir.string() + "/share.jpg");
}

TEST(UtilImages, SaveLoadDeleteAndRefusedIds) {
  auto dir = std::filesystem::temp_directory_path() / ("stackwell-util-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  engine::Device::SetPersistentDataPath(dir.string());
  engine::Texture2D picture;
  picture.width = 4;
  picture.height = 2;
  picture.rgb.assign(4 * 2 * 3, 200);
  ASSERT_TRUE(Util::SaveImage("pic", picture));
  auto back = Util::LoadImage("pic");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 4);
  Util::DeleteImage("pic");
  EXPECT_FALSE(Util::LoadImage("pic"));
  Util::DeleteImage("pic");  // a missing file is fine
  // An id is turned into a file name, so one that climbs out of the folder is refused.
  EXPECT_FALSE(Util::SaveImage("../escape", picture));
  // The expected value has double precision; a result worked out in float would be too far off to
  // pass.
  EXPECT_DOUBLE_EQ(Util::Deg2rad(180.f), 3.141592653589793);
  std::vector<int> one{7};
  EXPECT_EQ(&Util::Shuffle(one), &one);
  EXPECT_EQ(one, std::vector<int>{7});
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {
TEST(UtilExtensionLinks, ThumbnailAddressKeepsTheIdOneSegment) {
  EXPECT_EQ(UtilExtension::GetThumbnailUrlYoutube("abc_D-1"), "https://img.youtube.com/vi/abc_D-1/mqdefault.jpg");
  // The slash and the question mark are escaped, otherwise they would start a new path segment or
  // a query. The dots stay as they are.
  EXPECT_EQ(UtilExtension::GetThumbnailUrlYoutube("../x?y"), "https://img.youtube.com/vi/..%2Fx%3Fy/mqdefault.jpg");
  std::vector<int> list{1, 2, 3, 4};
  EXPECT_EQ(&UtilExtension::Shuffle(list), &list);
  // The shuffled order is not predictable, so a sorted copy checks only that no element was lost
  // or doubled.
  std::vector<int> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4}));
}
}  // namespace
