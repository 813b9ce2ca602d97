/*
 * Ad objects whose loads can only fail, with the failures delivered through one shared path. Each
 * ad holds a life token and hands it to FailLater together with its own failure event; FailLater
 * posts a callback to the SDK's event queue. The queue gets the token only as a weak pointer, so
 * dropping the ad's strong reference is what cancels a pending answer.
 */
#include "services/DesktopAdSdk.h"

#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace {

// Alive until the ad is destroyed or freed; queued events of a dead ad are dropped.
using LifeToken = std::shared_ptr<const void>;
LifeToken NewToken() { return std::make_shared<int>(0); }

class DesktopBanner final : public BannerView {
 public:
  DesktopBanner(DesktopAdSdk& sdk, std::string_view unitId, AdSize size)
      : sdk_(sdk), unitId_(unitId), size_(size) {}
  void LoadAd(const AdRequest&) override {
    if (token_) sdk_.FailLater(token_, OnAdFailedToLoad, "banner", unitId_);
  }
  // Nothing ever loads, so there is never anything to put on screen.
  void Show() override {}
  void Hide() override {}
  // The token is not made again, so after this LoadAd does nothing as well.
  void Destroy() override { token_.reset(); }
  // The requested height is reported although the banner is never visible; the height alone does
  // not tell that a strip is on screen.
  float GetHeightInPixels() const override { return static_cast<float>(size_.height); }
  bool IsVisible() const override { return false; }

 private:
  DesktopAdSdk& sdk_;
  std::string unitId_;
  AdSize size_;
  LifeToken token_ = NewToken();
};

class DesktopInterstitial final : public InterstitialAd {
 public:
  DesktopInterstitial(DesktopAdSdk& sdk, std::string_view unitId) : sdk_(sdk), unitId_(unitId) {}
  void LoadAd(const AdRequest&) override {
    if (token_) sdk_.FailLater(token_, OnAdFailedToLoad, "interstitial", unitId_);
  }
  bool IsLoaded() const override { return false; }
  void Show() override {
    if (token_) engine::Log::Info("Ads: the interstitial is not ready and is not shown");
  }
  void Destroy() override { token_.reset(); }

 private:
  DesktopAdSdk& sdk_;
  std::string unitId_;
  LifeToken token_ = NewToken();
};

class DesktopRewardVideo final : public RewardBasedVideoAd {
 public:
  explicit DesktopRewardVideo(DesktopAdSdk& sdk) : sdk_(sdk) {}
  void LoadAd(const AdRequest&, std::string_view unitId) override {
    // This ad has no Destroy, so its token lives as long as the object and needs no test.
    sdk_.FailLater(token_, OnAdFailedToLoad, "rewarded video", unitId);
  }
  bool IsLoaded() const override { return false; }
  void Show() override { engine::Log::Info("Ads: the rewarded video is not ready and is not shown"); }

 private:
  DesktopAdSdk& sdk_;
  LifeToken token_ = NewToken();
};

}  // namespace

// The reward ad receives *this while the SDK is still being constructed, so its constructor may
// store the reference but must not use the SDK.
DesktopAdSdk::DesktopAdSdk() : rewardVideo_(std::make_unique<DesktopRewardVideo>(*this)) {}
DesktopAdSdk::~DesktopAdSdk() = default;

std::unique_ptr<BannerView> DesktopAdSdk::CreateBannerView(std::string_view unitId, AdSize size, AdPosition) {
  return std::make_unique<DesktopBanner>(*this, unitId, size);
}

std::unique_ptr<InterstitialAd> DesktopAdSdk::CreateInterstitial(std::string_view unitId) {
  return std::make_unique<DesktopInterstitial>(*this, unitId);
}

RewardBasedVideoAd& DesktopAdSdk::RewardVideo() { return *rewardVideo_; }

void DesktopAdSdk::FailLater(std::weak_ptr<const void> target, const AdEvent& event, std::string_view what,
                             std::string_view unitId) {
  // The views may refer to text that is gone when the callback runs, so the lambda captures its
  // own strings.
  std::string kind(what), unit(unitId);
  // Points at the ad's own event, so handlers attached between request and answer are called too.
  // The pointer is used only while the ad's token is alive.
  const AdEvent* failed = &event;
  // A request made at 10.0 s falls due at 10.5 s. Reachability is read inside the callback, so the
  // message reflects the network at that later moment.
  events_.Post(std::move(target), engine::Time::realtimeSinceStartup() + kAnswerDelay, [failed, kind, unit] {
    // Offline the request cannot leave the machine; online there is still no ad network to answer.
    AdEventArgs args{engine::Device::ConnectedToInternet() ? "No fill: there is no ad network on this desktop"
                                                           : "Network error: the device is offline"};
    engine::Log::Info("Ads: the " + kind + " request for unit " + unit + " failed. " + args.message);
    failed->Invoke(args);
  });
}
