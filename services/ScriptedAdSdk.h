#pragma once
#include <memory>
#include <string_view>

#include "services/AdSdk.h"

// An ad network under the control of a test or a replay script. Loads wait until the script says
// how they end (`ads loaded` / `ads fail`), and a shown ad stays on screen until `ads close`.
// Answers arrive like a real SDK's: queued, on the next Pump(). Shown ads draw nothing.
class ScriptedAdSdk final : public AdSdk {
 public:
  enum class Fill {
    Pending,  // loads wait for an answer (the start of a run)
    Loaded,   // every load succeeds
    Fail,     // every load fails
  };

  // What the game has asked for so far.
  struct Counts {
    int bannersCreated = 0, bannerLoads = 0, bannersDestroyed = 0;
    int interstitialsCreated = 0, interstitialLoads = 0, interstitialShows = 0, interstitialsDestroyed = 0;
    int rewardLoads = 0, rewardShows = 0;
  };

  ScriptedAdSdk();
  ~ScriptedAdSdk() override;
  ScriptedAdSdk(const ScriptedAdSdk&) = delete;
  ScriptedAdSdk& operator=(const ScriptedAdSdk&) = delete;

  // Answers every load that is still waiting, and every later one, this way.
  void SetFill(Fill fill);
  Fill fill() const;
  // Closes the interstitial or rewarded video on screen; false when none is.
  bool CloseShown();
  // The rewarded video on screen pays out; false when none is on screen.
  bool RewardShown();

  const Counts& counts() const;
  // The newest banner / interstitial that its owner still holds (destroyed or not), or nullptr.
  BannerView* NewestBanner() const;
  InterstitialAd* NewestInterstitial() const;
  // Raise an event on the newest ad as a network may on its own (a banner refresh, a stray
  // close); false when there is no live ad of that kind.
  bool RaiseBannerLoaded();
  bool RaiseInterstitialClosed();

  std::unique_ptr<BannerView> CreateBannerView(std::string_view unitId, AdSize size, AdPosition position) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) override;
  RewardBasedVideoAd& RewardVideo() override;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<RewardBasedVideoAd> rewardVideo_;
};
