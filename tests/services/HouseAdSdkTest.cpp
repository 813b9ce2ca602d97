#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "content/HouseAds.h"
#include "content/KeyBindings.h"
#include "content/Look.h"
#include "content/SceneBuilder.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Frame.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "screen/ScreenFit.h"
#include "services/AdSdk.h"
#include "services/AdSettings.h"
#include "services/AdsManager.h"
#include "services/HouseAdSdk.h"
#include "support/AdsFixture.h"
#include "support/GameFixture.h"

namespace {

// One AdsManager alone on the house network.
class House : public AdsAlone<HouseAdSdk> {
 protected:
  // Started and answered: the interstitial and the first banner (hidden by its load) are in.
  void StartLoaded() {
    Step(1);
    Seconds(HouseAdSdk::kLoadDelay + 0.1);
    ASSERT_TRUE(ads->IsInterstitialLoaded());
    ASSERT_TRUE(ads->isLoadedBanner);
  }
};

TEST_F(House, LoadsAnswerAfterTheDelayOnlineAndFailWithANetworkErrorOffline) {
  struct Case {
    const char* name;
    bool online;
  };
  for (const Case& c : {Case{"online", true}, Case{"offline", false}}) {
    SCOPED_TRACE(c.name);
    engine::DestroyImmediate(ads->gameObject());
    engine::Device::OverrideReachability(c.online);
    ads = scene->CreateObject("AdsManager")->AddComponent<AdsManager>();
    log.Clear();
    Step(1);
    Seconds(HouseAdSdk::kLoadDelay - 0.1);
    EXPECT_FALSE(ads->IsInterstitialLoaded());
    EXPECT_FALSE(ads->isLoadedBanner);
    EXPECT_TRUE(log.Lines().empty());

    Seconds(0.2);
    EXPECT_EQ(ads->IsInterstitialLoaded(), c.online);
    EXPECT_EQ(ads->isLoadedBanner, c.online);
    EXPECT_EQ(log.Contains("info: Ads: the banner request for unit stackwell-test-banner failed. Network error: "
                           "the device is offline"),
              !c.online);
    EXPECT_EQ(log.Contains("info: Ads: the interstitial request for unit stackwell-test-interstitial failed. "
                           "Network error: the device is offline"),
              !c.online);
    EXPECT_EQ(sdk.card(), nullptr);
    EXPECT_EQ(sdk.strip(), nullptr);  // online the first banner is hidden by its own load
  }
  // Offline nothing waits: the failure action runs inside the call.
  ads->ShowInterstitial(onCompleted, onFailed);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(sdk.card(), nullptr);
}

TEST_F(House, WithAdsOffEveryLoadFailsAtOnceAndNothingLoadedEarlierShows) {
  StartLoaded();
  ASSERT_TRUE(ads->ShowBanner());
  ASSERT_NE(sdk.strip(), nullptr);

  AdSettings::adsEnabled = false;
  EXPECT_EQ(sdk.strip(), nullptr);
  EXPECT_FALSE(ads->IsInterstitialLoaded());
  ads->ShowInterstitial(onCompleted, onFailed);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(sdk.card(), nullptr);

  // A fresh controller's requests fail in its first frame, and the retries keep failing quietly.
  engine::DestroyImmediate(ads->gameObject());
  ads = scene->CreateObject("AdsManager")->AddComponent<AdsManager>();
  log.Clear();
  Step(1);
  EXPECT_FALSE(ads->IsInterstitialLoaded());
  EXPECT_FALSE(ads->isLoadedBanner);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"info: Ads: ads are off; every ad request fails at once"});
  ads->ShowInterstitial(onCompleted, onFailed);
  EXPECT_EQ(failed, 2);
  log.Clear();
  Seconds(6.0);
  EXPECT_FALSE(ads->isLoadedBanner);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(completed, 0);
}

TEST_F(House, TheCardClosesOnlyAfterASecondAndItsCloseRunsTheCompletionOnce) {
  StartLoaded();
  sdk.NextCreatives(5, 0);
  ads->ShowInterstitial(onCompleted, onFailed);
  ASSERT_NE(sdk.card(), nullptr);
  EXPECT_EQ(sdk.card()->creative, 5);
  EXPECT_FALSE(sdk.CanClose());
  EXPECT_FALSE(sdk.CloseCard());
  engine::Time::timeScale(0.f);  // the second is real time: a paused game still gets its way out
  Seconds(0.9);
  EXPECT_FALSE(sdk.CloseCard());
  ASSERT_NE(sdk.card(), nullptr);
  Seconds(0.2);
  EXPECT_TRUE(sdk.CanClose());
  engine::Time::timeScale(1.f);

  ASSERT_TRUE(sdk.CloseCard());
  EXPECT_EQ(sdk.card(), nullptr);
  EXPECT_EQ(completed, 0);  // the closed event arrives with the next pump
  Step(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(sdk.CloseCard());
  EXPECT_FALSE(ads->IsInterstitialLoaded());  // a fresh one was asked for at once
  Seconds(HouseAdSdk::kLoadDelay + 0.1);
  EXPECT_EQ(completed, 1);
  ASSERT_TRUE(ads->IsInterstitialLoaded());

  // The next card shows the next creative.
  ads->ShowInterstitial(onCompleted, onFailed);
  ASSERT_NE(sdk.card(), nullptr);
  EXPECT_EQ(sdk.card()->creative, 6);
}

TEST_F(House, ADestroyedInterstitialTakesItsCardDownWithoutAClose) {
  StartLoaded();
  ads->ShowInterstitial(onCompleted, onFailed);
  ASSERT_NE(sdk.card(), nullptr);
  Seconds(1.1);
  engine::DestroyImmediate(ads->gameObject());  // the controller and the ad it held are gone
  Step(1);
  EXPECT_EQ(sdk.card(), nullptr);
  EXPECT_FALSE(sdk.CloseCard());
  Step(1);
  EXPECT_EQ(completed + failed, 0);
}

TEST_F(House, TheStripIsThereOnlyWhileTheBannerIsShownAndReportsItsHeight) {
  StartLoaded();
  EXPECT_EQ(sdk.strip(), nullptr);  // hidden by its first load
  ASSERT_TRUE(ads->ShowBanner());
  const HouseAdSdk::Strip* strip = sdk.strip();
  ASSERT_NE(strip, nullptr);
  // Full width at 720 px: an adaptive banner of 50/320 of the width, as the SDK reports it.
  EXPECT_EQ(strip->heightPixels, 113);
  EXPECT_EQ(ads->GetBannerHeightInPixel(), strip->heightPixels);
  ads->HideBanner();
  EXPECT_EQ(sdk.strip(), nullptr);
  ads->ShowBanner();
  EXPECT_NE(sdk.strip(), nullptr);

  // A load failure takes the banner down at once; only the first load hides a banner, so the
  // retry's banner comes up on its own.
  ads->OnBannerFailedToLoad({});
  EXPECT_EQ(sdk.strip(), nullptr);
  Seconds(2.0 + HouseAdSdk::kLoadDelay + 0.1);
  EXPECT_NE(sdk.strip(), nullptr);
}

// The real scene on the house network, online, ads on.
class HouseInGame : public GameFixture {
 protected:
  HouseInGame() {
    engine::Device::OverrideReachability(true);
    AdSettings::adsEnabled = true;
    AdSdk::SetCurrent(&sdk);
  }
  ~HouseInGame() override {
    events.reset();
    driver.reset();
    loop.reset();
    scene.reset();
    AdSdk::SetCurrent(nullptr);
    engine::Device::OverrideReachability(std::nullopt);
  }
  void BuildWithPointer() {
    Build();
    events = std::make_unique<engine::EventSystem>(*loop, engine::View2D{look::kDesignWidth, look::kDesignHeight});
  }
  engine::GameObject* Find(const char* name) const {
    for (size_t i = 0; i < scene->rootCount(); ++i)
      if (engine::GameObject* o = build::FindDeep(scene->GetRoot(i), name)) return o;
    return nullptr;
  }
  static engine::View2D View() {
    engine::View2D view{look::kDesignWidth, look::kDesignHeight};
    view.Fit(engine::Screen::width(), engine::Screen::height());
    return view;
  }
  // Where a drawable is on screen now, in output pixels.
  static engine::RectF OnScreen(const engine::Drawable& d) {
    engine::Vec3 s = d.gameObject()->lossyScale();
    return View().ToScreenRect(d.gameObject()->position(), {d.size.x * s.x, d.size.y * s.y});
  }
  // What a finger aims at on a button: its face.
  engine::ShapeRenderer* FaceOf(const char* name) const {
    engine::GameObject* o = Find(name);
    if (!o) return nullptr;
    engine::GameObject* face = o->Find("Face");
    return (face ? face : o)->GetComponentInChildren<engine::ShapeRenderer>();
  }
  // A finger on the named button, down and up in the next frame.
  void Tap(const char* name) {
    engine::ShapeRenderer* face = FaceOf(name);
    ASSERT_NE(face, nullptr) << name;
    engine::RectF r = OnScreen(*face);
    engine::InputEvent e{};
    e.x = r.x + r.w * 0.5f;
    e.y = r.y + r.h * 0.5f;
    e.type = engine::InputEvent::Type::PointerDown;
    loop->PushEvent(e);
    e.type = engine::InputEvent::Type::PointerUp;
    loop->PushEvent(e);
    Step(1);
  }
  bool Shown(const char* name) const {
    engine::GameObject* o = Find(name);
    return o && o->activeInHierarchy();
  }
  // The screen as the window would show it.
  std::vector<uint8_t> Render() {
    engine::View2D view = View();
    graphics->Clear({0.f, 0.f, 0.f, 1.f});
    engine::RenderScene(*scene, engine::DrawContext{*graphics, view});
    graphics->Present();
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(graphics->ReadPixelsRGB(rgb, w, h));
    return rgb;
  }
  static bool Near(const std::vector<uint8_t>& rgb, engine::Vec2 at, engine::Color c) {
    size_t i = (static_cast<size_t>(at.y) * static_cast<size_t>(engine::Screen::width()) + static_cast<size_t>(at.x)) * 3;
    auto close = [](uint8_t v, float want) { return std::abs(static_cast<int>(v) - static_cast<int>(want * 255.f + 0.5f)) <= 3; };
    return i + 2 < rgb.size() && close(rgb[i], c.r) && close(rgb[i + 1], c.g) && close(rgb[i + 2], c.b);
  }
  static engine::Vec2 Centre(const engine::RectF& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

  HouseAdSdk sdk;
  std::unique_ptr<engine::EventSystem> events;
};

TEST_F(HouseInGame, ResetDuringPlayShowsTheHouseCardOverEverythingAndResetsWhenItIsClosed) {
  UseGraphics();
  BuildWithPointer();
  sdk.NextCreatives(0, 0);
  StartToReady();
  gm().OnRotateButtonClick();
  ASSERT_EQ(gm().gameState, GameState::Playing);
  gm().Score(50);
  const engine::RectF resetFace = OnScreen(*FaceOf("reset"));

  Tap("reset");
  ASSERT_NE(sdk.card(), nullptr);
  EXPECT_TRUE(Shown("HouseAdCard"));
  EXPECT_FALSE(Shown("HouseAdClose"));
  EXPECT_EQ(scene->GetRoot(scene->rootCount() - 1)->name(), "HouseAds");  // drawn last

  // Modal: neither a finger on the console nor its keys reach the game beneath.
  Tap("pause");
  ASSERT_FALSE(KeyBindings::Current().Keys(KeyBindings::Pause).empty());
  Key(KeyBindings::Current().Keys(KeyBindings::Pause).front());
  EXPECT_EQ(gm().gameState, GameState::Playing);
  std::vector<uint8_t> early = Render();
  // The card covers the console: where the reset button was, the card's LCD is drawn.
  EXPECT_FALSE(Near(early, Centre(resetFace), look::kButtonSmall));
  EXPECT_TRUE(Near(early, Centre(resetFace), look::kPanel));

  Seconds(1.0);
  ASSERT_TRUE(Shown("HouseAdClose"));
  std::vector<uint8_t> shot = Render();
  const engine::RectF closeFace = OnScreen(*FaceOf("HouseAdClose"));
  EXPECT_FALSE(Near(early, Centre(closeFace), look::kButtonBig));
  EXPECT_TRUE(Near(shot, Centre(closeFace), look::kButtonBig));
  const char* folder = std::getenv("STACKWELL_PICTURES");
  const std::string png = (folder ? std::string(folder) + "/" : ::testing::TempDir()) + "house-interstitial.png";
  EXPECT_TRUE(graphics->SavePNG(png)) << png;
  EXPECT_EQ(gm().gameState, GameState::Playing);  // the game waits for the player

  Tap("HouseAdClose");
  EXPECT_FALSE(Shown("HouseAdCard"));
  EXPECT_EQ(gm().gameState, GameState::Gameover);  // the reset effect runs
}

// Return on the close key, and the back key as a phone's back key closes an ad; neither before
// the close key is there, and back never opens the exit dialog under the card.
TEST_F(HouseInGame, TheKeyboardClosesTheCardOnceItsCloseKeyIsThere) {
  Build();
  StartToReady();
  for (int key : {int(engine::Key::Return), int(engine::Key::Escape), int(engine::Key::AcBack)}) {
    SCOPED_TRACE(key);
    bool done = false;
    AdsManager::instance()->RequestInterstitial();
    Seconds(HouseAdSdk::kLoadDelay + 0.1);
    AdsManager::instance()->ShowInterstitial([&done] { done = true; }, nullptr);
    ASSERT_NE(sdk.card(), nullptr);
    Key(key);
    EXPECT_NE(sdk.card(), nullptr);
    Seconds(1.0);
    Key(key);
    Step(1);
    EXPECT_EQ(sdk.card(), nullptr);
    EXPECT_TRUE(done);
    EXPECT_FALSE(Shown("exitGame"));
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
  }
}

TEST_F(HouseInGame, TheCardSpeaksThePlayersLanguageAndEveryLineFitsTheCard) {
  const char* const names[] = {"en", "th", "ru", "ar", "ja"};
  const int languages[] = {0, 4, 6, 8, 14};
  for (size_t k = 0; k < std::size(languages); ++k) {
    SCOPED_TRACE(names[k]);
    Unbuild();
    graphics.reset();
    engine::Prefs::Current().SetInt("LanguageId", languages[k]);
    UseGraphics();
    Build();
    sdk.NextCreatives(5, 0);  // the auto level-up tip: a digit sign in every language
    StartToReady();
    AdsManager::instance()->ShowInterstitial(nullptr, nullptr);
    Step(1);
    ASSERT_TRUE(Shown("HouseAdCard"));
    for (const char* name : {"HouseAdHeadline", "HouseAdLine0", "HouseAdLine1", "HouseAdLine2"}) {
      SCOPED_TRACE(name);
      auto* t = Find(name)->GetComponent<engine::Text>();
      EXPECT_FALSE(t->text().empty());
      EXPECT_EQ(t->text().find('\n'), std::string::npos);
      EXPECT_TRUE(t->fontPerRun);
    }
    // English reads as our own lines; every other language has its own.
    const std::string& first = Find("HouseAdLine0")->GetComponent<engine::Text>()->text();
    EXPECT_EQ(first == HouseAds::TipFor(5).lines[0], languages[k] == 0) << first;
    Render();
    const char* folder = std::getenv("STACKWELL_PICTURES");
    const std::string png = (folder ? std::string(folder) + "/" : ::testing::TempDir()) + "house-interstitial-" +
                            names[k] + ".png";
    EXPECT_TRUE(graphics->SavePNG(png)) << png;
    AdsManager::instance()->HideBanner();
  }
}

struct Output {
  int width, height;
  bool shrinks;  // false: the strip fits in the room below the design
  friend void PrintTo(const Output& o, std::ostream* os) { *os << o.width << "x" << o.height; }
};

class HouseRoom : public HouseInGame, public ::testing::WithParamInterface<Output> {};

TEST_P(HouseRoom, TheConsoleMakesRoomForTheStripAndShakesAroundItsNewPlace) {
  const Output c = GetParam();
  UseGraphics(c.width, c.height);
  Build();
  Step(1);
  Seconds(HouseAdSdk::kLoadDelay + 0.3);  // loaded, then put up by the screen's banner wait
  const HouseAdSdk::Strip* strip = sdk.strip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(Shown("HouseAdStrip"));
  const float stripTop = static_cast<float>(c.height - strip->heightPixels);
  const engine::RectF drawn = OnScreen(*Find("HouseAdStripPanel")->GetComponent<engine::ShapeRenderer>());
  EXPECT_NEAR(drawn.y, stripTop, 0.5f);
  EXPECT_NEAR(drawn.y + drawn.h, static_cast<float>(c.height), 0.5f);
  EXPECT_NEAR(drawn.w, static_cast<float>(c.width), 0.5f);

  // Nothing of the console lies under the strip, and it still fills the screen's width or height.
  const engine::RectF body = OnScreen(*Find("Body")->GetComponent<engine::Drawable>());
  const engine::RectF down = OnScreen(*FaceOf("down"));
  EXPECT_LE(body.y + body.h, stripTop + 0.5f);
  EXPECT_LE(down.y + down.h, stripTop);
  EXPECT_TRUE(std::abs(body.y) < 0.5f || std::abs(body.w - static_cast<float>(c.width)) < 0.5f);
  // The HUD's holder moves; the shaken root keeps its own origin inside it.
  EXPECT_NE(gui().root->parent()->localPosition().y, 0.f);
  EXPECT_EQ(gui().root->parent()->localScale().x < 1.f, c.shrinks);
  const engine::Vec3 rest = gui().root->localPosition();
  EXPECT_EQ(rest, (engine::Vec3{0.f, 0.f, 0.f}));
  // The board moved with the console: cell (0, 0) still sits in the well's bottom-left corner.
  const engine::RectF well = OnScreen(*Find("WellFrame")->GetComponent<engine::Drawable>());
  const engine::Vec2 cell = View().ToScreen(Find("grid")->position());
  const float pitch =
      look::kCellPixels * View().scale * gm().gameObject()->parent()->localScale().x / look::kBoardScale;
  EXPECT_GT(cell.x, well.x);
  EXPECT_LT(cell.x, well.x + pitch);
  EXPECT_LT(cell.y, well.y + well.h);
  EXPECT_GT(cell.y, well.y + well.h - pitch);

  // Drawn in the LCD's colours along the bottom, over the bar if there is one.
  std::vector<uint8_t> shot = Render();
  EXPECT_TRUE(Near(shot, {3.f, stripTop + 6.f}, look::kPanel));
  EXPECT_TRUE(Near(shot, {3.f, stripTop + 1.f}, look::kInk));  // its top rule
  const char* folder = std::getenv("STACKWELL_PICTURES");
  const std::string png = (folder ? std::string(folder) + "/" : ::testing::TempDir()) + "house-banner-" +
                          std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
  EXPECT_TRUE(graphics->SavePNG(png)) << png;

  // A quick drop's shake dips the screen and brings it back to where it now rests.
  gui().Shake();
  Step(2);
  EXPECT_NE(gui().root->localPosition().y, rest.y);
  Step(10);
  EXPECT_EQ(gui().root->localPosition(), rest);

  // Hidden (the options panel does it), the banner's room stays kept: nothing moves.
  const engine::RectF bodyBefore = OnScreen(*Find("Body")->GetComponent<engine::Drawable>());
  AdsManager::instance()->HideBanner();
  Step(1);
  EXPECT_FALSE(Shown("HouseAdStrip"));
  EXPECT_EQ(gui().root->localPosition(), rest);
  const engine::RectF bodyAfter = OnScreen(*Find("Body")->GetComponent<engine::Drawable>());
  EXPECT_FLOAT_EQ(bodyAfter.y, bodyBefore.y);
  EXPECT_FLOAT_EQ(bodyAfter.h, bodyBefore.h);
}

// Every line of the banner keeps clear of the piece icon and of the AD mark, read from the drawn
// pixels: ink columns of the line stop short of both by a margin, at each size (phones held
// sideways too, where the strip is far wider than the design).
class HouseLine : public HouseRoom {};

TEST_P(HouseLine, TheBannerLineKeepsAMarginFromTheIconAndTheMark) {
  const Output c = GetParam();
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    Unbuild();
    graphics.reset();
    UseGraphics(c.width, c.height);
    Build();
    sdk.NextCreatives(0, line);
    Step(1);
    Seconds(HouseAdSdk::kLoadDelay + 0.3);
    const HouseAdSdk::Strip* strip = sdk.strip();
    ASSERT_NE(strip, nullptr);
    const std::vector<uint8_t> shot = Render();
    float iconRight = 0.f;
    // The icon's cells and the mark, where they are drawn.
    engine::GameObject* stripObject = Find("HouseAdStrip");
    ASSERT_NE(stripObject, nullptr);
    for (size_t i = 0; i < stripObject->childCount(); ++i) {
      engine::GameObject* o = stripObject->GetChild(i);
      if (o->name() != "HouseAdStripCell") continue;
      const engine::RectF r = OnScreen(*o->GetComponent<engine::Drawable>());
      iconRight = std::max(iconRight, r.x + r.w);
    }
    const engine::RectF mark = OnScreen(*Find("HouseAdStripMark")->GetComponent<engine::Drawable>());
    const float top = static_cast<float>(c.height - strip->heightPixels) + 6.f;
    int first = -1, last = -1;
    for (int x = static_cast<int>(iconRight) + 1; x < static_cast<int>(mark.x); ++x)
      for (int y = static_cast<int>(top); y < c.height; ++y) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)) * 3;
        if (shot[i] < 90 && shot[i + 1] < 90 && shot[i + 2] < 90) {  // ink
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    ASSERT_GE(first, 0) << "the line is drawn";
    const float margin = 4.f;
    EXPECT_GE(static_cast<float>(first) - iconRight, margin) << "from the icon";
    EXPECT_GE(mark.x - static_cast<float>(last), margin) << "from the AD mark";
    if (ScreenFit::Short(c.width, c.height, 1.f)) {
      // Sideways the parts stand at the strip's two ends, not in the design's middle width.
      const float h = static_cast<float>(strip->heightPixels);
      EXPECT_GT(mark.x + mark.w, static_cast<float>(c.width) - h);
      EXPECT_LT(iconRight, 1.5f * h);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, HouseRoom,
                         ::testing::Values(Output{720, 1280, true}, Output{360, 640, true}, Output{720, 1600, false},
                                           Output{1920, 1080, true}),
                         [](const ::testing::TestParamInfo<Output>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
INSTANTIATE_TEST_SUITE_P(Screens, HouseLine,
                         ::testing::Values(Output{720, 1280, true}, Output{360, 640, true}, Output{720, 1600, false},
                                           Output{1920, 1080, true}, Output{844, 390, false}, Output{667, 375, false}),
                         [](const ::testing::TestParamInfo<Output>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
