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
#include "support/RulesBot.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Each test runs a real ApiServer on its own thread, while the client and the game loop move only
// when the test thread steps driver_ through RunUntil. The two sides meet over HTTP on the
// loopback address and in log_.
class LeaderboardClient : public ::testing::Test {
 protected:
  LeaderboardClient() {
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the names, so Remove() runs at both ends of each test.
    const std::string stem = ::testing::TempDir() + "stackwell_lbclient_" + std::to_string(getpid());
    prefsPath_ = stem + "_prefs.db";
    boardPath_ = stem + "_board.db";
    Remove();
    engine::Prefs::Current().Open(prefsPath_);
    engine::Device::OverrideReachability(true);
    // Kept before it is overwritten below, because the base URL is global and outlives this
    // fixture.
    savedBaseUrl_ = GameConfig::API_BASE_URL();

    ServerOptions options;
    options.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the real number can be read from port() only
    // after Bind.
    options.port = 0;
    options.database = boardPath_;
    // The tests' games are played by bots far faster than the clock their tickets go by.
    options.leaderboard.ticketClockSlackSeconds = 3600;
    server_ = std::make_unique<ApiServer>(options, [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    });
    std::string why;
    // A fatal ASSERT cannot be used in a constructor, since it returns from the function;
    // ADD_FAILURE marks the test failed and carries on.
    if (!server_->Bind(why)) ADD_FAILURE() << why;
    thread_ = std::thread([this] { server_->Run(); });
    GameConfig::API_BASE_URL() = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";

    // Time and the Scheduler are shared by the whole process, so what an earlier test left in them
    // is cleared before the loop is built.
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    scene_ = std::make_unique<engine::Scene>();
    loop_ = std::make_unique<engine::Engine>(*scene_);
    driver_ = std::make_unique<engine::HeadlessDriver>(*loop_);
  }
  // The driver refers to the loop and the loop to the scene, so they go in the reverse order of
  // their making. Stop comes before join, which waits for Run to return; a thread still joinable
  // when destroyed would end the process.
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
    // SQLite in WAL mode keeps two more files beside each database, so three names go for each
    // path. A file that isn't there just makes std::remove fail, which is ignored.
    for (const std::string& p : {prefsPath_, boardPath_})
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((p + suffix).c_str());
  }
  // Frames of 1/60 s (the game's clocks), a little real time apart.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms, int framesAtATime = 1) {
    // The limit is real time, while the game's time moves by framesAtATime / 60 s a pass. The step
    // comes before the test of done, and the sleep leaves the server's thread time to answer.
    for (auto end = Clock::now() + limit; Clock::now() < end;) {
      driver_->Step(framesAtATime);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // Searches everything logged since the fixture was built. The log is never emptied, so a line
  // from an earlier request matches as well.
  bool Logged(const std::string& needle) {
    std::lock_guard lock(mutex_);
    for (const std::string& line : log_)
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }

  std::string prefsPath_, boardPath_, savedBaseUrl_;
  std::unique_ptr<ApiServer> server_;
  std::thread thread_;
  // Guards log_, which the server's log callback fills and the test thread reads.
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
  // Waits up to 2 s for a lock held by the server's own connection, instead of failing at once as
  // busy.
  sqlite3_busy_timeout(holder, 2000);
  // Renamed rather than dropped, so the player's row survives and the same sign-in is good again
  // once the name is put back.
  ASSERT_EQ(sqlite3_exec(holder, "ALTER TABLE players RENAME TO players_away", nullptr, nullptr, nullptr), SQLITE_OK);
  service.ReportGame("bm90IGEgZ2FtZQ==", 10, std::string(32, 'a'));
  ASSERT_TRUE(RunUntil([&] { return Logged("\"POST /v1/scores\" 503"); }));
  // The condition is never true, so this simply steps the loop for the full 100 ms. The 503 is in
  // the server's log, but the client has yet to act on it.
  RunUntil([] { return false; }, 100ms);  // the answer is handled
  EXPECT_TRUE(service.IsSignedIn());
  EXPECT_EQ(service.LocalUserName(), "Kept");
  EXPECT_EQ(service.Queued(), 1u);
  // Starts as true, so the false expected below can only have come from the callback.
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
  // Ten frames a pass is 1/6 s of game time, so half a minute takes 1800 frames or 180 passes, at
  // least 0.36 s of sleeping. One frame a pass would need 1800 passes.
  EXPECT_TRUE(RunUntil([&] { return service.Queued() == 0; }, 20000ms, 10));
  // An empty queue alone doesn't say why the game left it; the 422 shows that the server judged
  // it.
  EXPECT_TRUE(Logged("\"POST /v1/scores\" 422"));
  EXPECT_TRUE(service.IsSignedIn());
}

}  // namespace

namespace {

// Reads the game's client makes to watch and race: a ranked game's id on the boards and its
// replay as sent; today's challenge and, once someone played it, its leader's ghost.
TEST_F(LeaderboardClient, ReadsAKeptGameTheChallengeAndItsGhost) {
  DesktopLeaderboardService service;
  bool answered = false, ok = false;
  service.SignIn("Watcher", [&](bool success, const std::string&) { ok = success, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(ok);
  answered = false;
  service.ReadGhost([&](bool success, const ChallengeGhost&) { ok = success, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  EXPECT_FALSE(ok);  // nobody has played today's challenge

  ASSERT_TRUE(RunUntil([&] { return service.PeekTicket().has_value(); }));
  // A copy, so the id and seed can still be used after TakeTicket.
  const LeaderboardTicket kept = *service.PeekTicket();
  ASSERT_TRUE(service.TakeTicket(kept.id));
  const GameReplay everyday = BotReplay(kept.seed, ReplaySettings{}, 3);
  const std::string wire = Base64Encode(EncodeReplay(everyday));
  service.ReportGame(wire, everyday.score, kept.id);
  // A refused game leaves the queue too, so the 200 is needed to know this one was accepted.
  ASSERT_TRUE(RunUntil([&] { return service.Queued() == 0 && Logged("\"POST /v1/scores\" 200"); }));
  std::vector<LeaderboardBoard> boards;
  answered = false;
  // The result is copied out because the callback gets only a reference to it.
  service.ReadBoards([&](bool success, const std::vector<LeaderboardBoard>& read) { ok = success, boards = read, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(ok);
  ASSERT_EQ(boards.size(), 3u);
  ASSERT_EQ(boards[2].top.size(), 1u);
  const long long id = boards[2].top[0].game;
  ASSERT_GT(id, 0);
  WatchedGame game;
  answered = false;
  service.ReadGame(id, [&](bool success, const WatchedGame& read) { ok = success, game = read, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(ok);
  EXPECT_EQ(game.replay, wire);
  EXPECT_EQ(game.name, "Watcher");
  EXPECT_EQ(game.score, everyday.score);
  // The longest replay the server keeps (64 KiB, over 11 minutes of a thumb's play) is read too.
  const std::string longest = Base64Encode(std::string(64 * 1024, '\xA5'));
  sqlite3* store = nullptr;
  ASSERT_EQ(sqlite3_open(boardPath_.c_str(), &store), SQLITE_OK);
  sqlite3_busy_timeout(store, 2000);
  // Base64 has no quote character, so the text can stand in the SQL literal as it is. Writing to
  // the table directly tests the reading path alone, without a game that long.
  const std::string update = "UPDATE game_replays SET replay = '" + longest + "' WHERE game_id = " + std::to_string(id);
  ASSERT_EQ(sqlite3_exec(store, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(store);
  answered = false;
  service.ReadGame(id, [&](bool success, const WatchedGame& read) { ok = success, game = read, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(ok);
  EXPECT_EQ(game.replay, longest);
  answered = false;
  // Only one game has been accepted so far, so the next id belongs to none and the read must fail.
  service.ReadGame(id + 1, [&](bool success, const WatchedGame&) { ok = success, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  EXPECT_FALSE(ok);

  DailyChallenge challenge;
  answered = false;
  service.ReadChallenge([&](bool success, const DailyChallenge& read) { ok = success, challenge = read, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(ok);
  EXPECT_EQ(challenge.day.size(), 10u);
  LeaderboardTicket ticket;
  answered = false;
  service.ReadChallengeTicket([&](bool success, const LeaderboardTicket& read) { ok = success, ticket = read, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ticket.seed, challenge.seed);  // the day's, for everyone
  // The bot plays the challenge's own seed and settings, with the two switches passed as 1 or 0.
  const GameReplay raced = BotReplay(challenge.seed,
                                     ReplaySettings{challenge.level, challenge.speed, challenge.autoLevelUp ? 1 : 0,
                                                    challenge.quickDown ? 1 : 0, 0},
                                     2);
  service.ReportGame(Base64Encode(EncodeReplay(raced)), raced.score, ticket.id);
  // The first game already left a 200 in the log, so waiting for one would prove nothing here; an
  // empty queue with no 422 is checked instead.
  ASSERT_TRUE(RunUntil([&] { return service.Queued() == 0 && !Logged("\"POST /v1/scores\" 422"); }));
  ChallengeGhost ghost;
  answered = false;
  service.ReadGhost([&](bool success, const ChallengeGhost& read) { ok = success, ghost = read, answered = true; });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ghost.name, "Watcher");
  EXPECT_EQ(ghost.score, raced.score);
  // Fatal, because the lines below index steps[0].
  ASSERT_FALSE(ghost.steps.empty());
  // Steps are pairs of frame and score. With a first step of {120, 40}, ScoreAt(0) is 0 and
  // ScoreAt(120) is 40; only a first step at frame 0 makes the opening score anything else.
  EXPECT_EQ(ghost.ScoreAt(0), ghost.steps[0].first == 0 ? ghost.steps[0].second : 0);
  EXPECT_EQ(ghost.ScoreAt(ghost.steps[0].first), ghost.steps[0].second);
  EXPECT_EQ(ghost.ScoreAt(raced.FrameCount()), raced.score);
}

}  // namespace
