#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "services/AdSdk.h"

// The SDK of the desktop build. There is no ad network on a desktop, so this behaves like a real
// SDK that never gets a fill: every load fails a moment later (on the main thread, logged) and
// nothing is ever shown. Each flow that offers an ad therefore goes on at once.
class DesktopAdSdk final : public AdSdk {
 public:
  // Real seconds between a request and its failure, about what a network round trip takes.
  static constexpr double kAnswerDelay = 0.5;

  DesktopAdSdk();
  ~DesktopAdSdk() override;

  std::unique_ptr<BannerView> CreateBannerView(std::string_view unitId, AdSize size, AdPosition position) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view unitId) override;
  RewardBasedVideoAd& RewardVideo() override;

  // Queues the failure of one load; `target` is the requesting ad's life token.
  void FailLater(std::weak_ptr<const void> target, const AdEvent& event, std::string_view what,
                 std::string_view unitId);

 private:
  std::unique_ptr<RewardBasedVideoAd> rewardVideo_;
};
