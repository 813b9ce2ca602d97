// The banner: wait for the first one to load, then put it on screen.
#include "engine/Routine.h"
#include "screen/GUIManager.h"
#include "services/AdSdk.h"
#include "services/AdSettings.h"
#include "services/AdsManager.h"
#include "services/Util.h"

engine::Routine GUIManager::ShowBanner() {
  if (Reachability::ConnectedToInternet()) UpdateControlForAds();
  // Real time: the wait goes on while the game is paused.
  while (!AdsManager::instance()->isLoadedBanner)
    co_await engine::WaitForSecondsRealtime(Reachability::ConnectedToInternet() ? 0.1 : 5.0);
  if (isShowBanner) AdsManager::instance()->ShowBanner();
  co_await engine::NextFrame();
}

void GUIManager::UpdateControlForAds() {
  // Asking for the height makes sure a banner has been requested; the layout keeps its own room.
  (void)AdsManager::instance()->GetBannerHeightInPixel();
  isShowBanner = true;
}

int GUIManager::BannerRoomPixels() const {
  if (!AdSettings::adsEnabled || !isShowBanner) return 0;
  return AdSize::CurrentOrientationAnchoredAdaptiveBanner(AdSize::FullWidth).height;
}
