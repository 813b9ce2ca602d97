#pragma once
#include <memory>
#include <string_view>

#include "services/AdSdk.h"

// The ad network of the desktop build, showing our own ads. A load answers kLoadDelay real
// seconds later: loaded when the device is reachable, a network error (logged) when it is not;
// with ads off (AdSettings::adsEnabled) every load fails at once. The interstitial is a
// full-screen card with a tip about the game that the player can close after kCloseDelay real
// seconds; the banner is a strip along the bottom of the screen. There are no rewarded videos:
// those loads fail. The network keeps what is on screen; content/HouseAds draws it, asking
// card() and strip() every frame, and makes room for the strip.
class HouseAdSdk final : public AdSdk {
 public:
  static constexpr double kLoadDelay = 0.5;   // about a network round trip
  static constexpr double kCloseDelay = 1.0;  // the card stays up at least this long

  // The interstitial on screen. `creative` picks which of our ads it shows: it counts up by one
  // with every card, so consecutive cards differ.
  struct Card {
    int creative = 0;
    double shownAt = 0.0;  // realtimeSinceStartup when it went up
  };
  // The banner on screen, `heightPixels` tall in screen pixels; a new creative with every load.
  struct Strip {
    int creative = 0;
    int heightPixels = 0;
  };

  HouseAdSdk();
  ~HouseAdSdk() override;
  HouseAdSdk(const HouseAdSdk&) = delete;
  HouseAdSdk& operator=(const HouseAdSdk&) = delete;

  // What is on screen now, or null.
  const Card* card() const;
  const Strip* strip() const;
  // A card is up and has been for kCloseDelay: its close button is there.
  bool CanClose() const;
  // The player closes the card; its closed event follows on the next pump. False (nothing
  // happens) when there is no card or it cannot be closed yet.
  bool CloseCard();
  // The creatives the next card and the next banner load get; later ones count up from there.
  // By default they start from the time of day, so each run does not open on the same tip.
  void NextCreatives(int card, int banner);

  std::unique_ptr<BannerView> CreateBannerView(std::string_view unitId, AdSize size, AdPosition position) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) override;
  RewardBasedVideoAd& RewardVideo() override;

  // The house network when it is the SDK in use, else null.
  static HouseAdSdk* InUse();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<RewardBasedVideoAd> rewardVideo_;
};
