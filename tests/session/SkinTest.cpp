#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Drawable.h"
#include "engine/Frame.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Prefs.h"
#include "services/UtilExtension.h"
#include "session/GameConfig.h"
#include "support/GameFixture.h"

namespace {

std::string Hex(const engine::Color& c) { return UtilExtension::ColorToHex(ToColor32(c)); }

class Skins : public GameFixture {
 protected:
  std::string Top() { return Hex(gm().SkinMaterial()->GetColor(GameManager::kTopColorProperty)); }
  std::string Bottom() { return Hex(gm().SkinMaterial()->GetColor(GameManager::kBottomColorProperty)); }
  engine::Prefs& Store() { return engine::Prefs::Current(); }
};

TEST(ColorText, HexDigitsBothWaysAndBadTextIsSafe) {
  EXPECT_EQ(UtilExtension::ColorToHex({0, 10, 255, 7}), "000AFF");
  EXPECT_EQ(UtilExtension::ColorToHex(ToColor32({1.f, 128.f / 255.f, 0.f, 1.f})), "FF8000");
  const engine::Color d3 = engine::FromRGBA8(211, 204, 48, 255);
  EXPECT_EQ(UtilExtension::HexToColor("D3CC30FF"), d3);
  EXPECT_EQ(UtilExtension::HexToColor("d3cc30"), d3);
  EXPECT_EQ(UtilExtension::HexToColor("D3CC3000"), d3);  // what follows the sixth digit is not read

  // Never reads past the text; anything that is not six hex digits is opaque black, logged.
  for (const char* bad : {"", "1", "12345", "GG0000", "12 456", "#12345"}) {
    engine::LogCapture log;
    EXPECT_EQ(UtilExtension::HexToColor(bad), engine::FromRGBA8(0, 0, 0, 255)) << bad;
    EXPECT_TRUE(log.Contains("Not a colour")) << bad;
  }
  // Every byte survives the trip through float channels and back.
  for (int b = 0; b < 256; ++b) {
    auto u = static_cast<std::uint8_t>(b);
    EXPECT_EQ(ToColor32(ToColor({u, u, u, 255})), (Color32{u, u, u, 255}));
  }
}

TEST_F(Skins, EachSkinIdShowsItsPairAndIsStoredAsWritten) {
  struct Case {
    int written;
    const char* top;
    const char* bottom;
  };
  // A fresh store shows skin 0; negative shows skin 0; 11 and above the custom colours, which
  // never having been chosen are the defaults.
  EXPECT_EQ(gm().SkinID(), 0);
  EXPECT_EQ(Top(), "35A0CB");
  EXPECT_EQ(Bottom(), "215D9A");
  for (Case c : {Case{3, "62D85E", "256F22"}, Case{10, "D3CC30", "2DB5AF"}, Case{11, "66C6DA", "195611"},
                 Case{15, "66C6DA", "195611"}, Case{-4, "35A0CB", "215D9A"}, Case{9, "DDE3DD", "2F4A49"}}) {
    SCOPED_TRACE(c.written);
    gm().SkinID(c.written);
    EXPECT_EQ(Store().GetInt("SkinID", 99), c.written);
    EXPECT_EQ(gm().SkinID(), c.written);
    EXPECT_EQ(Top(), c.top);
    EXPECT_EQ(Bottom(), c.bottom);
  }
}

TEST_F(Skins, CreationPutsTheStoredSkinOnTheMaterial) {
  Store().SetInt("SkinID", 8);
  EXPECT_EQ(Top(), "CA64DD");
  EXPECT_EQ(Bottom(), "7F0A9F");
}

TEST_F(Skins, ACustomColourIsStoredAsSixDigitsReadsBackOpaqueAndShowsAtOnce) {
  gm().SkinID(2);
  gm().TopColor({0.2f, 0.4f, 0.6f, 0.3f});
  EXPECT_EQ(Store().GetString(GameConfig::TOP_COLOR_KEY_SAVE), "336699");
  EXPECT_EQ(gm().TopColor(), engine::FromRGBA8(0x33, 0x66, 0x99, 255));
  EXPECT_EQ(Top(), "336699");       // shown although a built-in skin is chosen
  EXPECT_EQ(Bottom(), "CC692A");    // the other colour is skin 2's still
  gm().BottomColor(engine::FromRGBA8(1, 2, 3));
  EXPECT_EQ(Store().GetString(GameConfig::BOTTOM_COLOR_KEY_SAVE), "010203");
  EXPECT_EQ(Bottom(), "010203");

  gm().SkinID(2);  // choosing a built-in skin puts its pair back
  EXPECT_EQ(Top(), "FFB180");
  gm().SkinID(GameConfig::MAX_SKIN_ID);
  EXPECT_EQ(Top(), "336699");
  EXPECT_EQ(Bottom(), "010203");
}

TEST_F(Skins, EmptyColourTextFallsBackToTheSkinsPairOrTheDefaultCustomPair) {
  Store().SetString(GameConfig::TOP_COLOR_KEY_SAVE, "");
  Store().SetString(GameConfig::BOTTOM_COLOR_KEY_SAVE, "");
  Store().SetInt("SkinID", 5);
  EXPECT_EQ(Hex(gm().TopColor()), "F46D6D");
  EXPECT_EQ(Hex(gm().BottomColor()), "9E2222");
  Store().SetInt("SkinID", -1);
  EXPECT_EQ(Hex(gm().TopColor()), "35A0CB");
  // The custom skin has no pair of its own: the default custom colours stand in.
  gm().SkinID(GameConfig::MAX_SKIN_ID);
  EXPECT_EQ(Top(), "66C6DA");
  EXPECT_EQ(Bottom(), "195611");
  EXPECT_EQ(gm().TopColor().a, 1.f);
}

TEST_F(Skins, TheConsoleBodyWearsTheSkin) {
  UseGraphics(180, 320);
  Build();
  auto bodyPixel = [&](int y) {
    graphics->Clear({0.f, 0.f, 0.f, 1.f});
    engine::View2D view;
    view.Fit(graphics->Width(), graphics->Height());
    engine::RenderScene(*scene, engine::DrawContext{*graphics, view});
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(graphics->ReadPixelsRGB(px, w, h));
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + 2) * 3;  // the left edge, beside the bezel
    return Color32{px[i], px[i + 1], px[i + 2], 255};
  };
  auto near = [](Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6;
  };
  EXPECT_TRUE(near(bodyPixel(0), {0x35, 0xA0, 0xCB, 255}));
  gm().SkinID(5);
  EXPECT_TRUE(near(bodyPixel(0), {0xF4, 0x6D, 0x6D, 255}));
  EXPECT_TRUE(near(bodyPixel(319), {0x9E, 0x22, 0x22, 255}));
}

}  // namespace
