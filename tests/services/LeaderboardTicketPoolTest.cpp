// The game's leaderboard client against the real server in this process: it keeps tickets for
// games to come, spends one as a game starts and fills the pool again, and reads back what older
// builds stored.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "server/ApiServer.h"
#include "services/LeaderboardRequest.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"

namespace {

using namespace std::chrono_literals;
using Service = DesktopLeaderboardService;

// The server runs on its own thread, while the client, scene and frame loop stay on the test's
// thread. The two meet only over HTTP on the loopback address, so an answer reaches the client
// only while frames are being run.
class LeaderboardTicketPool : public ::testing::Test {
 protected:
  LeaderboardTicketPool() {
    const std::string tag = std::to_string(getpid());
    // The process id keeps two runs at the same time off each other's files, and files left under
    // a reused id are removed before anything opens them.
    dbPath_ = ::testing::TempDir() + "stackwell_lbpool_server_" + tag + ".db";
    storePath_ = ::testing::TempDir() + "stackwell_lbpool_store_" + tag + ".db";
    for (const std::string& p : {dbPath_, storePath_}) std::remove(p.c_str());
    ServerOptions options;
    // Port 0 lets the system pick a free port. The real number is known only after Bind, so the
    // base URL is put together further down.
    options.port = 0;
    options.database = dbPath_;
    server_ = std::make_unique<ApiServer>(options, [](const std::string&) {});
    std::string why;
    if (!server_->Bind(why)) ADD_FAILURE() << why;
    thread_ = std::thread([this] { server_->Run(); });
    // The base URL is shared by the whole process, so the old value is kept for the destructor to
    // put back for later tests.
    savedBaseUrl_ = GameConfig::API_BASE_URL();
    GameConfig::API_BASE_URL() = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";
    engine::Prefs::Current().Open(storePath_);
    engine::Device::OverrideReachability(true);
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    scene_ = std::make_unique<engine::Scene>();
    loop_ = std::make_unique<engine::Engine>(*scene_);
  }
  ~LeaderboardTicketPool() override {
    // The loop was built on a reference to the scene and goes first. Stop has to come before join,
    // which otherwise waits for a Run that has not been told to end.
    loop_.reset();
    scene_.reset();
    engine::Scheduler::Get().Clear();
    server_->Stop();
    thread_.join();
    GameConfig::API_BASE_URL() = savedBaseUrl_;
    engine::Device::OverrideReachability(std::nullopt);
    engine::Prefs::Current().Close();
    for (const std::string& p : {dbPath_, storePath_})
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((p + suffix).c_str());
  }
  // Frames a little real time apart until `done`, or five seconds.
  bool RunUntil(const std::function<bool()>& done) {
    // Each pass advances the game by a sixtieth of a second but sleeps only 2 ms, which leaves the
    // server thread time to answer. The limit is in real time, as the server does not follow the
    // game's clock.
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
      loop_->Frame(1.0 / 60.0);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // A request is an object in the scene under this name, so finding none means none is under way.
  bool Idle() { return !scene_->FindByPath(LeaderboardRequest::OBJECT_NAME); }
  // Counts the stored list itself, without the service's own sorting out of bad tickets. A missing
  // key reads as an empty list.
  static std::size_t Kept() {
    const auto list = nlohmann::json::parse(engine::Prefs::Current().GetString(Service::kTicketsKey, "[]"));
    return list.size();
  }
  // No answer within five seconds returns false just as a refusal does, but leaves `why`
  // untouched.
  bool SignIn(Service& service, const std::string& name, std::string* why = nullptr) {
    bool answered = false, ok = false;
    service.SignIn(name, [&](bool success, const std::string& reason) {
      answered = true;
      ok = success;
      if (why) *why = reason;
    });
    RunUntil([&] { return answered; });
    return ok;
  }

 private:
  std::string dbPath_, storePath_, savedBaseUrl_;
  std::unique_ptr<ApiServer> server_;
  std::thread thread_;
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<engine::Engine> loop_;
};

TEST_F(LeaderboardTicketPool, KeepsThreeTicketsSpendsOneAGameAndFillsThePoolAgain) {
  Service service;
  EXPECT_FALSE(service.PeekTicket());  // nobody signed in: no ticket asked for
  service.FetchTickets();
  EXPECT_TRUE(Idle());

  ASSERT_TRUE(SignIn(service, "Ann"));
  ASSERT_TRUE(RunUntil([&] { return Kept() == Service::kTicketPool && Idle(); }));
  auto first = service.PeekTicket();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id.size(), 32u);
  EXPECT_EQ(service.PeekTicket()->id, first->id);  // the same until spent
  EXPECT_TRUE(service.TakeTicket(first->id));
  EXPECT_FALSE(service.TakeTicket(first->id));  // once
  // No frame has run since the ticket was taken, so this one was already in the pool and not newly
  // fetched.
  EXPECT_NE(service.PeekTicket()->id, first->id);
  EXPECT_TRUE(RunUntil([&] { return Kept() == Service::kTicketPool && Idle(); }));

  // Another player's tickets are not kept for the next one signed in.
  std::string why;
  ASSERT_TRUE(SignIn(service, "Bob"));
  EXPECT_TRUE(RunUntil([&] { return Kept() == Service::kTicketPool && Idle(); }));
  EXPECT_NE(service.PeekTicket()->id, first->id);
  // And a name another player holds, however written, is refused as taken.
  EXPECT_FALSE(SignIn(service, "ＡＮＮ", &why));
  EXPECT_EQ(why, "NAME TAKEN");
}

TEST_F(LeaderboardTicketPool, ExpiredOrUnreadableTicketsAreNotKept) {
  Service service;
  engine::Prefs::Current().SetString(Service::kTokenKey, std::string(64, 'a'));  // signed in, but unknown
  const long long now = std::time(nullptr);
  // One ticket ran out a second ago, one has a seed that is not a number, and one has the largest
  // unsigned 64-bit seed, which a signed parse could not hold.
  engine::Prefs::Current().SetString(
      Service::kTicketsKey,
      nlohmann::json::array({{{"ticket", "old"}, {"seed", "1"}, {"expires", now - 1}},
                             {{"ticket", "bad"}, {"seed", "x1"}, {"expires", now + 99}},
                             {{"ticket", "good"}, {"seed", "18446744073709551615"}, {"expires", now + 99}}})
          .dump());
  auto ticket = service.PeekTicket();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->id, "good");
  EXPECT_EQ(ticket->seed, 18446744073709551615ull);
  EXPECT_FALSE(service.TakeTicket("old"));
  EXPECT_TRUE(service.TakeTicket("good"));
  EXPECT_FALSE(service.PeekTicket());
  // A request may have been started by the calls above, so the count is read only once it has
  // ended.
  RunUntil([&] { return Idle(); });  // the server does not know this token: nothing is kept
  EXPECT_EQ(Kept(), 0u);
}

}  // namespace
