#pragma once
#include <array>
#include <initializer_list>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "screen/ScreenFit.h"

namespace engine {
class Scene;
}

// Puts the house network's ads (services/HouseAdSdk) on screen in the console's own look: the
// interstitial as a full-screen card with a game tip, the banner as a strip along the bottom, and
// the room the console makes for that strip. It asks the network what is up every frame and
// keeps nothing of it, so the network may come and go (tests, the replay runner's own network).
class HouseAds : public engine::Component {
 public:
  static constexpr int kPictureColumns = 10;
  static constexpr int kPictureRows = 7;

  // One of our ads: a headline, up to three short lines, and a picture drawn in LCD cells
  // ('#' lit, anything else unlit).
  struct Tip {
    const char* headline;
    std::array<const char*, 3> lines;
    std::array<const char*, kPictureRows> picture;
    // The same texts in the localization table: the headline, and the lines split at "\n".
    const char* headlineId;
    const char* linesId;
  };
  static int TipCount();
  // Any creative number picks a tip (wrapping around, negative numbers too).
  static const Tip& TipFor(int creative);
  static const char* StripLineFor(int creative);
  static const char* StripLineIdFor(int creative);

  // Where the console's roots go so that nothing of the design lies under a strip of
  // `stripPixels` at the bottom of a `screenWidth` x `screenHeight` output: scaled by `scale` and
  // moved by `offset` (design units), the whole design fits the screen above the strip (see
  // ScreenFit: centred, or at the top of a screen taller than the design).
  struct Room {
    float scale = 1.f;
    engine::Vec2 offset{};
    friend bool operator==(const Room&, const Room&) = default;
  };
  static Room RoomFor(int stripPixels, int screenWidth, int screenHeight);
  const Room& room() const { return applied_; }

  void Update() override;

  // Filled by BuildHouseAds.
  struct Moved {
    engine::Ref<engine::GameObject> root;
    engine::Vec3 restPosition{};
    engine::Vec3 restScale{1.f, 1.f, 1.f};
  };
  std::vector<Moved> content;  // the roots that make room for the strip
  engine::Ref<engine::GameObject> card;
  engine::Ref<engine::ShapeRenderer> cardBackdrop;
  engine::Ref<engine::Text> kicker, footer, closeCaption;
  engine::Ref<engine::Text> headline;
  std::array<engine::Ref<engine::Text>, 3> lines;
  std::vector<engine::Ref<engine::SpriteRenderer>> picture;  // row by row from the top
  engine::Ref<engine::GameObject> closeButton;
  engine::Ref<engine::GameObject> strip;
  engine::Ref<engine::ShapeRenderer> stripBackground;
  engine::Ref<engine::ShapeRenderer> stripRule;
  engine::Ref<engine::ShapeRenderer> stripShade;  // a dialog's dim over the banner
  engine::Ref<engine::Text> stripText;
  engine::Ref<engine::ShapeRenderer> stripMark;
  engine::Ref<engine::Text> stripMarkText;
  std::vector<engine::Ref<engine::SpriteRenderer>> stripIcon;

 private:
  void ShowCard(int creative);
  void PlaceStrip(int heightPixels);
  void ApplyRoom(const Room& room);
  void KeepOnTop();

  bool cardUp_ = false;
  int cardCreative_ = 0;
  bool closeShown_ = false;
  bool stripUp_ = false;
  int stripCreative_ = 0;
  int stripPixels_ = 0;
  float stripFontSize_ = 22.f;
  float stripTextWidth_ = 520.f;  // between the icon and the AD mark, with a margin each side
  int screenWidth_ = 0, screenHeight_ = 0;
  Room applied_{};
  ScreenFit fitted_{};
  // The shake paths as the screen controller set them, for a console at rest.
};

// Builds the house-ad root and adds it to the scene last, so it draws over everything.
// `content`: the roots that make room for the banner strip (moved and scaled together).
HouseAds* BuildHouseAds(engine::Scene& scene, std::initializer_list<engine::GameObject*> content);
