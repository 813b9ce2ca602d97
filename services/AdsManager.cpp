#include "services/AdsManager.h"

#include <string>
#include <utility>

#include "engine/Log.h"
#include "services/Util.h"

namespace {
// Waits of scaled game time: a paused game does not retry.
constexpr double kRetryDelay = 2.0;

bool ConnectedToInternet() { return Reachability::ConnectedToInternet(); }
const char* Flag(bool value) { return value ? "True" : "False"; }
}  // namespace

AdEvent::Handler AdsManager::Bind(void (AdsManager::*handler)(const AdEventArgs&)) {
  engine::Ref<AdsManager> self(this);
  return [self, handler](const AdEventArgs& args) {
    if (AdsManager* ads = self.get()) (ads->*handler)(args);
  };
}

void AdsManager::Start() {
  RequestBanner();
  if (!_interstitial || !_interstitial->IsLoaded()) RequestInterstitial();
}

void AdsManager::Update() { AdSdk::Current().Pump(); }

void AdsManager::RequestBanner() {
  // A view that is still held here is let go with the old pointer: freeing it takes it off the
  // screen and silences its events.
  _bannerView = AdSdk::Current().CreateBannerView(
      settings.bannerUnitId, AdSize::CurrentOrientationAnchoredAdaptiveBanner(AdSize::FullWidth), AdPosition::Bottom);
  _bannerView->OnAdFailedToLoad += Bind(&AdsManager::OnBannerFailedToLoad);
  _bannerView->OnAdLoaded += Bind(&AdsManager::OnBannerLoaded);
  _bannerView->LoadAd(AdRequest{});
}

void AdsManager::RequestInterstitial() {
  isInterstitialLoaded = false;
  interstitialShowing_ = false;  // a replaced ad leaves the screen with its object
  _interstitial = AdSdk::Current().CreateInterstitial(settings.interstitialUnitId);
  _interstitial->OnAdFailedToLoad += Bind(&AdsManager::OnInterstitialFailedToLoad);
  _interstitial->OnAdClosed += Bind(&AdsManager::OnInterstitialCompleted);
  _interstitial->OnAdLoaded += Bind(&AdsManager::OnInterstitialLoaded);
  _interstitial->LoadAd(AdRequest{});
}

void AdsManager::Initialize() {
  _rewardAd = &AdSdk::Current().RewardVideo();
  _rewardAd->OnAdClosed += Bind(&AdsManager::OnRewardVideoClosed);
  _rewardAd->OnAdFailedToLoad += Bind(&AdsManager::OnRewardVideoFailedToLoad);
  _rewardAd->OnAdRewarded += Bind(&AdsManager::OnRewardVideoRewarded);
  RequestRewardVideo();
}

void AdsManager::RequestRewardVideo() {
  // Offline there is no load and no retry; the next close or Initialize asks again.
  if (!ConnectedToInternet() || !_rewardAd) return;
  hasReward = false;
  _rewardAd->LoadAd(AdRequest{}, settings.rewardedVideoUnitId);
}

void AdsManager::ShowInterstitial(Action onCompleted_, Action onFailed_) {
  _onInterstitialCompleted = std::move(onCompleted_);
  _onInterstitialFailed = std::move(onFailed_);
  if (_interstitial && _interstitial->IsLoaded() && ConnectedToInternet()) {
    engine::Log::Info("SHOW INTERSTITIAL ADS");
    interstitialShowing_ = true;
    _interstitial->Show();
    return;
  }
  if (_onInterstitialFailed) {
    engine::Log::Info("FAILED ON SHOWING INTERSTITIAL ADS AND DO ON_FAILED_FUNCTION");
    // Cleared before it runs: the action may ask for the next interstitial with a pair of its own.
    Action failed = std::exchange(_onInterstitialFailed, nullptr);
    _onInterstitialCompleted = nullptr;
    failed();
  } else {
    engine::Log::Info("FAILED ON SHOWING INTERSTITIAL ADS AND DO NOTHING");
  }
}

void AdsManager::ShowRewardVideo(Action onCompleted_, Action onFailed_) {
  _onRewardCompleted = std::move(onCompleted_);
  _onRewardFailed = std::move(onFailed_);
  if (_rewardAd && _rewardAd->IsLoaded()) {
    _rewardAd->Show();
  } else if (_onRewardFailed) {
    Action failed = _onRewardFailed;  // a copy: the action may store a new pair
    failed();
  }
}

bool AdsManager::CloseInterstitialByBack() {
  return interstitialShowing_ && _interstitial && _interstitial->CloseByBack();
}

bool AdsManager::IsInterstitialLoaded() const { return _interstitial && _interstitial->IsLoaded(); }

bool AdsManager::IsRewardLoaded() const { return _rewardAd && _rewardAd->IsLoaded(); }

int32_t AdsManager::GetBannerHeightInPixel() {
  if (!_bannerView) RequestBanner();
  return static_cast<int32_t>(_bannerView->GetHeightInPixels());
}

void AdsManager::HideBanner() {
  if (_bannerView) _bannerView->Hide();
}

bool AdsManager::ShowBanner() {
  if (!_bannerView) return false;
  // The first load hides the banner, so this is where it comes back.
  _bannerView->Show();
  return true;
}

void AdsManager::OnBannerLoaded(const AdEventArgs&) {
  if (isLoadedBanner) return;
  isLoadedBanner = true;
  if (_bannerView) _bannerView->Hide();
}

void AdsManager::OnBannerFailedToLoad(const AdEventArgs&) { StartCoroutine(RetryBanner()); }

void AdsManager::OnInterstitialLoaded(const AdEventArgs&) { isInterstitialLoaded = true; }

void AdsManager::OnInterstitialFailedToLoad(const AdEventArgs&) { StartCoroutine(RetryInterstitial()); }

void AdsManager::OnInterstitialCompleted(const AdEventArgs&) {
  interstitialShowing_ = false;
  if (_onInterstitialCompleted) {
    // Both are cleared before the action runs, so a pair it stores for the next ad survives.
    Action completed = std::exchange(_onInterstitialCompleted, nullptr);
    _onInterstitialFailed = nullptr;
    completed();
  }
  // A fresh one for the next game. The closed ad is only let go here, after its own event.
  if (_interstitial) _interstitial->Destroy();
  RequestInterstitial();
}

void AdsManager::OnRewardVideoRewarded(const AdEventArgs&) {
  hasReward = true;
  engine::Log::Error(std::string("OnRewardVideoRewarded ---> hasReward: ") + Flag(hasReward));
}

void AdsManager::OnRewardVideoFailedToLoad(const AdEventArgs&) { StartCoroutine(RetryRewardVideo()); }

void AdsManager::OnRewardVideoClosed(const AdEventArgs&) {
  engine::Log::Error(std::string("OnRewardVideoClosed ---> hasReward: ") + Flag(hasReward));
  // Copies: an action may store a new pair while it runs. The stored pair is kept.
  if (hasReward && _onRewardCompleted) {
    engine::Log::Error("OnRewardVideoClosed ---> Got reward!!!");
    Action completed = _onRewardCompleted;
    completed();
  }
  if (!hasReward && _onRewardFailed) {
    Action failed = _onRewardFailed;
    failed();
  }
  RequestRewardVideo();
  hasReward = false;
}

engine::Routine AdsManager::RetryBanner() {
  if (_bannerView) _bannerView->Destroy();  // the member keeps the dead view until the new request
  co_await engine::WaitForSeconds(kRetryDelay);
  RequestBanner();
}

engine::Routine AdsManager::RetryInterstitial() {
  if (_interstitial) _interstitial->Destroy();
  co_await engine::WaitForSeconds(kRetryDelay);
  RequestInterstitial();
}

engine::Routine AdsManager::RetryRewardVideo() {
  co_await engine::WaitForSeconds(kRetryDelay);
  RequestRewardVideo();
}
