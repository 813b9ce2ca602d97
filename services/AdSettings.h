#pragma once
#include <string>

// The advertising units the game asks for. The defaults are test units that no network pays for;
// a store build puts its own units here.
struct AdSettings {
  std::string bannerUnitId = "stackwell-test-banner";
  std::string interstitialUnitId = "stackwell-test-interstitial";
  std::string rewardedVideoUnitId = "stackwell-test-rewarded-video";
};
