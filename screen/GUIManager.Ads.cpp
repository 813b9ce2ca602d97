// The banner: wait for the first one to load, then put it on screen.
#include "engine/Routine.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "services/AdSdk.h"
#include "services/AdSettings.h"
#include "services/AdsManager.h"
#include "services/Util.h"

bool GUIManager::BannerNetwork() {
  const double now = engine::Time::realtimeSinceStartup();
  if (bannerNetworkAt_ < 0.0 || now - bannerNetworkAt_ >= 1.0) {
    bannerNetwork_ = QXUtils::ConnectedToInternet();
    bannerNetworkAt_ = now;
  }
  return bannerNetwork_;
}

engine::Routine GUIManager::ShowBanner() {
  if (QXUtils::ConnectedToInternet()) UpdateControlForAds();
  // Real time: the wait goes on while the game is paused.
  while (!AdsManager::instance()->isLoadedBanner)
    co_await engine::WaitForSecondsRealtime(BannerNetwork() ? 0.1 : 5.0);
  if (isShowBaner) AdsManager::instance()->ShowBanner();
  co_await engine::NextFrame();
}

void GUIManager::UpdateControlForAds() {
  // Asking for the height makes sure a banner has been requested; the layout keeps its own room.
  (void)AdsManager::instance()->GetBannerHeightInPixel();
  isShowBaner = true;
}

int GUIManager::BannerRoomPixels() const {
  if (!AdSettings::adsEnabled || !isShowBaner) return 0;
  return AdSize::CurrentOrientationAnchoredAdaptiveBanner(AdSize::FullWidth).height;
}
