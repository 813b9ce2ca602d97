#include "screen/NamePrompt.h"

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Selectable.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "screen/LeaderboardView.h"
#include "services/AdsManager.h"
#include "services/LeaderboardService.h"
#include "session/GameManager.h"

bool NamePrompt::Due() {
  return !LeaderboardService::Current().IsSignedIn() &&
         engine::Prefs::Current().GetInt(DesktopLeaderboardService::kAskedKey, 0) != 1;
}

bool NamePrompt::Calm() {
  if (GameManager::instance()->gameState != GameState::Ready) return false;
  // The rate prompt had this game end: the box waits for a later one.
  if (GUIManager* gui = GUIManager::instance(); gui && !gui->MayPrompt()) return false;
  // The exit dialog, the rate prompt, the options and leaderboard panels and the house card each
  // hold the keyboard while they are up.
  if (engine::KeyboardNavigation::Capturing()) return false;
  return !(AdsManager::IsInstanceValid() && AdsManager::instance()->IsInterstitialShowing());
}

void NamePrompt::GameReported() {
  if (checking_ || waiting_ || !Due()) return;
  checking_ = true;
  engine::Ref<NamePrompt> self(this);
  LeaderboardService::Current().CheckServer([self](bool answered) {
    if (!self) return;
    self->checking_ = false;
    if (!answered || self->waiting_ || !Due()) return;
    self->waiting_ = true;
    self->StartCoroutine(self->WaitForCalm());
  });
}

engine::Routine NamePrompt::WaitForCalm() {
  double calmSince = -1.0;
  for (;;) {
    co_await engine::NextFrame();
    if (!Due()) break;  // signed in meanwhile, from the about page
    const double now = engine::Time::realtimeSinceStartup();
    if (!Calm()) {
      calmSince = -1.0;
      continue;
    }
    if (calmSince < 0.0) calmSince = now;
    if (now - calmSince < kCalmSeconds) continue;
    LeaderboardView* view = LeaderboardView::instance();
    if (!view || !view->panel) break;
    engine::Log::Info("Leaderboard: a name is asked for the first finished game");
    view->ShowPrompt([] {
      // Answered either way: signed in, or said no; asked once.
      engine::Prefs::Current().SetInt(DesktopLeaderboardService::kAskedKey, 1);
      engine::Prefs::Current().Save();
    });
    break;
  }
  waiting_ = false;
}
