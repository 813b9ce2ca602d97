#pragma once
#include <string>

// The advertising units the game asks for, and the switch for ads as a whole. The default units
// are test units that no network pays for; a store build puts its own units here.
struct AdSettings {
  // Ads on or off, for the whole run: one switch shared by every AdSettings (it is static), so it
  // can be set before any scene exists. Off, the house network fails every load at once and
  // shows nothing, so each flow that offers an ad goes on at once.
  static inline bool adsEnabled = true;

  std::string bannerUnitId = "stackwell-test-banner";
  std::string interstitialUnitId = "stackwell-test-interstitial";
  std::string rewardedVideoUnitId = "stackwell-test-rewarded-video";
};
