// The game's leaderboard client against the real server whose database is in trouble: a 503 is
// "not now", so the sign-in and the queued game stay, and the game goes once the store answers.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Http.h"
#include "engine/Prefs.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "server/ApiServer.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class LeaderboardClient : public ::testing::Test {
 protected:
  LeaderboardClient() {
    const std::string stem = ::testing::TempDir() + "stackwell_lbclient_" + std::to_string(getpid());
    prefsPath_ = stem + "_prefs.db";
    boardPath_ = stem + "_board.db";
    Remove();
    engine::Prefs::Current().Open(prefsPath_);
    engine::Device::OverrideReachability(true);
    savedBaseUrl_ = GameConfig::API_BASE_URL();

    ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.database = boardPath_;
    server_ = std::make_unique<ApiServer>(options, [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    });
    std::string why;
    if (!server_->Bind(why)) ADD_FAILURE() << why;
    thread_ = std::thread([this] { server_->Run(); });
    GameConfig::API_BASE_URL() = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";

    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    scene_ = std::make_unique<engine::Scene>();
    loop_ = std::make_unique<engine::Engine>(*scene_);
    driver_ = std::make_unique<engine::HeadlessDriver>(*loop_);
  }
  ~LeaderboardClient() override {
    driver_.reset();
    loop_.reset();
    scene_.reset();
    engine::Scheduler::Get().Clear();
    server_->Stop();
    thread_.join();
    GameConfig::API_BASE_URL() = savedBaseUrl_;
    engine::Device::OverrideReachability(std::nullopt);
    engine::Prefs::Current().Close();
    Remove();
  }
  void Remove() {
    for (const std::string& p : {prefsPath_, boardPath_})
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((p + suffix).c_str());
  }
  // Frames of 1/60 s (the game's clocks), a little real time apart.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms, int framesAtATime = 1) {
    for (auto end = Clock::now() + limit; Clock::now() < end;) {
      driver_->Step(framesAtATime);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  bool Logged(const std::string& needle) {
    std::lock_guard lock(mutex_);
    for (const std::string& line : log_)
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }

  std::string prefsPath_, boardPath_, savedBaseUrl_;
  std::unique_ptr<ApiServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<engine::Engine> loop_;
  std::unique_ptr<engine::HeadlessDriver> driver_;
};

TEST_F(LeaderboardClient, KeepsItsSignInAndItsQueueWhileTheServerAnswers503) {
  DesktopLeaderboardService service;
  bool signedIn = false, answered = false;
  service.SignIn("Kept", [&](bool ok, const std::string&) { signedIn = ok, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(signedIn);

  // The database fails the server's calls (a table gone from under it: an error, not a missing row).
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(boardPath_.c_str(), &holder), SQLITE_OK);
  sqlite3_busy_timeout(holder, 2000);
  ASSERT_EQ(sqlite3_exec(holder, "ALTER TABLE players RENAME TO players_away", nullptr, nullptr, nullptr), SQLITE_OK);
  service.ReportGame("bm90IGEgZ2FtZQ==", 10, std::string(32, 'a'));
  ASSERT_TRUE(RunUntil([&] { return Logged("\"POST /v1/scores\" 503"); }));
  RunUntil([] { return false; }, 100ms);  // the answer is handled
  EXPECT_TRUE(service.IsSignedIn());
  EXPECT_EQ(service.LocalUserName(), "Kept");
  EXPECT_EQ(service.Queued(), 1u);
  bool renamed = true;
  std::string why;
  answered = false;
  service.Rename("Other", [&](bool ok, const std::string& reason) { renamed = ok, why = reason, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  EXPECT_FALSE(renamed);
  EXPECT_EQ(why, "TRY LATER");

  // The store answers again: at the next try, half a minute of the game's time later, the game
  // goes (and, not being a real game, is refused and dropped).
  ASSERT_EQ(sqlite3_exec(holder, "ALTER TABLE players_away RENAME TO players", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  EXPECT_TRUE(RunUntil([&] { return service.Queued() == 0; }, 20000ms, 10));
  EXPECT_TRUE(Logged("\"POST /v1/scores\" 422"));
  EXPECT_TRUE(service.IsSignedIn());
}

}  // namespace
