#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/Routine.h"
#include "services/AdSdk.h"
#include "services/AdSettings.h"
#include "services/SingletonMono.h"

// Banner, interstitial and rewarded video through the ad SDK (AdSdk::Current()). Each kind is
// loaded as early as possible, at most one of each is kept, a failed load is retried 2 s of game
// time later, and a shown ad runs the caller's completion or failure action when it ends or
// cannot be shown. The SDK's events are pumped here, once a frame, on the main thread.
class AdsManager : public SingletonMono<AdsManager> {
 public:
  using Action = std::function<void()>;

 private:
  std::unique_ptr<BannerView> _bannerView;
  std::unique_ptr<InterstitialAd> _interstitial;
  Action _onInterstitialCompleted;
  Action _onInterstitialFailed;
  RewardBasedVideoAd* _rewardAd = nullptr;  // the SDK's shared object; none until Initialize
  Action _onRewardCompleted;
  Action _onRewardFailed;

 public:
  bool isInterstitialLoaded = false;

 private:
  bool hasReward = false;

 public:
  bool isLoadedBanner = false;  // set by the first banner load and kept for the run

  // The units asked for; set by the scene before Start.
  AdSettings settings;

  void Start() override;
  void Update() override;

  void RequestInterstitial();
  void Initialize();
  void RequestRewardVideo();
  // Either action may be empty.
  void ShowInterstitial(Action onCompleted_, Action onFailed_);
  void ShowRewardVideo(Action onCompleted_, Action onFailed_);
  bool IsInterstitialLoaded() const;
  bool IsRewardLoaded() const;
  // An interstitial is on screen: shown and not yet closed. On a phone it covers the app; on the
  // desktop the game must not take the back key under it.
  bool IsInterstitialShowing() const { return interstitialShowing_; }
  // The back key with an interstitial on screen: closes it once it can be closed.
  bool CloseInterstitialByBack();
  int32_t GetBannerHeightInPixel();
  void HideBanner();
  // Puts the banner view back on screen; false when there is no view.
  bool ShowBanner();

  // SDK event handlers; the arguments are ignored.
  void OnBannerLoaded(const AdEventArgs& args);
  void OnBannerFailedToLoad(const AdEventArgs& args);
  void OnInterstitialLoaded(const AdEventArgs& args);
  void OnInterstitialFailedToLoad(const AdEventArgs& args);
  void OnInterstitialCompleted(const AdEventArgs& args);
  void OnRewardVideoRewarded(const AdEventArgs& args);
  void OnRewardVideoFailedToLoad(const AdEventArgs& args);
  void OnRewardVideoClosed(const AdEventArgs& args);

 private:
  friend struct AdsManagerProbe;  // tests read hasReward

  void RequestBanner();
  engine::Routine RetryBanner();
  engine::Routine RetryInterstitial();
  engine::Routine RetryRewardVideo();
  // A handler that reaches this controller only while it is alive.
  AdEvent::Handler Bind(void (AdsManager::*handler)(const AdEventArgs&));
  bool interstitialShowing_ = false;
};
