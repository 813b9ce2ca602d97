#include "services/LeaderboardService.h"

namespace {
LeaderboardService*& Override() {
  static LeaderboardService* service = nullptr;
  return service;
}
}  // namespace

std::string LeaderboardService::DefaultUserName() const {
  if (IsSignedIn()) {
    std::string name = LocalUserName();
    if (!name.empty()) return name;
  }
  return "Player";
}

LeaderboardService& LeaderboardService::Current() {
  static DesktopLeaderboardService desktop;
  LeaderboardService* chosen = Override();
  return chosen ? *chosen : desktop;
}

void LeaderboardService::SetCurrent(LeaderboardService* service) { Override() = service; }

void DesktopLeaderboardService::ReportScore(long long /*score*/, std::string_view /*leaderboardId*/, ReportDone done) {
  // Nobody is ever signed in here, so the game's flows never get this far; answer honestly anyway.
  if (done) done(false);
}

void ScriptedLeaderboardService::ReportScore(long long score, std::string_view leaderboardId, ReportDone done) {
  bool ok = signedIn && reportsSucceed;
  if (ok) reports.push_back({score, std::string(leaderboardId)});
  if (done) done(ok);
}
