// The banner: wait for the first one to load, then put it on screen.
#include "engine/Routine.h"
#include "screen/GUIManager.h"
#include "services/AdSdk.h"
#include "services/AdSettings.h"
#include "services/AdsManager.h"
#include "services/Util.h"

engine::Routine GUIManager::ShowBanner() {
  if (QXUtils::ConnectedToInternet()) UpdateControlForAds();
  // Real time: the wait goes on while the game is paused.
  while (!AdsManager::instance()->isLoadedBanner)
    co_await engine::WaitForSecondsRealtime(QXUtils::ConnectedToInternet() ? 0.1 : 5.0);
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
