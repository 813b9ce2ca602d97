#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The platform's leaderboard: whether a local user is signed in, their name, score reports.
class LeaderboardService {
 public:
  using ReportDone = std::function<void(bool success)>;

  virtual ~LeaderboardService() = default;
  virtual bool IsSignedIn() const = 0;
  // Empty when nobody is signed in.
  virtual std::string LocalUserName() const = 0;
  // `done` may be empty; it runs once with the outcome.
  virtual void ReportScore(long long score, std::string_view leaderboardId, ReportDone done) = 0;

  // The name a new ranking entry gets when none is stored.
  std::string DefaultUserName() const;

  // The service the game talks to: the desktop one unless another was set.
  static LeaderboardService& Current();
  // Not owned; must outlive its use. nullptr goes back to the desktop service.
  static void SetCurrent(LeaderboardService* service);
};

// This desktop build has no leaderboard account: nobody is signed in and reports fail.
class DesktopLeaderboardService final : public LeaderboardService {
 public:
  bool IsSignedIn() const override { return false; }
  std::string LocalUserName() const override { return {}; }
  void ReportScore(long long score, std::string_view leaderboardId, ReportDone done) override;
};

// A scriptable stand-in for tests and the replay runner: set who is signed in, read the reports.
class ScriptedLeaderboardService final : public LeaderboardService {
 public:
  struct Report {
    long long score;
    std::string leaderboardId;
  };
  bool signedIn = false;
  std::string userName;
  bool reportsSucceed = true;
  std::vector<Report> reports;

  bool IsSignedIn() const override { return signedIn; }
  std::string LocalUserName() const override { return signedIn ? userName : std::string(); }
  void ReportScore(long long score, std::string_view leaderboardId, ReportDone done) override;
};
