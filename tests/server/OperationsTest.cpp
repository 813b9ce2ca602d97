// The server as an operator runs it: a PostgreSQL of the test's own that stops or hangs, servers
// starting together, a proxy in front, a store it cannot write.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/ApiServer.h"
#include "server/LeaderboardStore.h"
#include "server/PostgresFixture.h"
#include "server/Served.h"
#include "server/TrustedProxies.h"
#include "support/FreePort.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class Operations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { postgres_ = new OwnPostgres(); }
  static void TearDownTestSuite() {
    delete postgres_;
    postgres_ = nullptr;
  }
  void SetUp() override {
    if (!postgres_->skipReason().empty()) GTEST_SKIP() << postgres_->skipReason();
    ASSERT_TRUE(postgres_->failure().empty()) << postgres_->failure();
  }
  static std::string Database() {
    static int n = 0;
    return postgres_->CreateDatabase("ops" + std::to_string(++n));
  }
  // A server on a fresh database with one player; its token.
  static std::string SignUp(Served& served) {
    auto res = served.Client().Post("/v1/players", R"({"name":"Ops"})", "application/json");
    if (!res || res->status != 201) return {};
    return json::parse(res->body)["token"];
  }
  static inline OwnPostgres* postgres_ = nullptr;
};

httplib::Headers Bearer(const std::string& token, const char* scheme = "Bearer") {
  return {{"Authorization", std::string(scheme) + " " + token}};
}

// Stopped: the token stays good (503, never 401), boards are 503 too, the routes that need no
// database answer, one line says why; started again, the same requests succeed.
TEST_F(Operations, AStoppedDatabaseIs503WithRetryAfterThenRecovers) {
  ServerOptions options;
  options.database = Database();
  Served served(options);
  const std::string token = SignUp(served);
  ASSERT_FALSE(token.empty());
  auto c = served.Client();
  ASSERT_EQ(c.Get("/v1/me", Bearer(token))->status, 200);

  postgres_->Stop();
  for (const char* path : {"/v1/me", "/v1/boards/day?around=1", "/v1/boards/all", "/readyz"}) {
    auto res = c.Get(path, Bearer(token));
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 503) << path << ": " << res->body;
    if (res->status == 503) {
      EXPECT_TRUE(res->has_header("Retry-After")) << path;
    }
  }
  auto created = c.Post("/v1/players", R"({"name":"Later"})", "application/json");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 503);
  EXPECT_EQ(c.Get("/stackwell")->status, 200);
  EXPECT_EQ(c.Get("/healthz")->status, 200);
  int lines = 0;
  for (const std::string& line : served.Log())
    if (line.find("leaderboard: the database is unavailable") != std::string::npos) {
      ++lines;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 2);  // at most one a second

  ASSERT_TRUE(postgres_->Start());
  int status = 0;
  const auto start = Clock::now();
  while (status != 200 && Seconds(start) < 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto res = c.Get("/v1/me", Bearer(token));
    status = res ? res->status : -1;
  }
  EXPECT_EQ(status, 200);
  EXPECT_EQ(c.Get("/readyz")->status, 200);
}

// Hung (every postgres process SIGSTOPped, sockets open): 16 token reads in flight all get 503
// within 2 s, and meanwhile GET /stackwell and /healthz answer at once.
TEST_F(Operations, AHungDatabaseIs503WithinTwoSecondsWhileOtherRoutesAnswerAtOnce) {
  ServerOptions options;
  options.database = Database();
  options.threads = 4;
  Served served(options);
  const std::string token = SignUp(served);
  ASSERT_FALSE(token.empty());

  postgres_->Signal(SIGSTOP);
  std::vector<std::future<std::pair<int, double>>> reads;
  for (int i = 0; i < 16; ++i)
    reads.push_back(std::async(std::launch::async, [&served, &token, i] {
      auto c = served.Client(10);
      const auto start = Clock::now();
      auto res = c.Get(i % 2 ? "/v1/me" : "/v1/boards/week?around=1", Bearer(token));
      return std::make_pair(res ? res->status : -1, Seconds(start));
    }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all of them waiting on the database
  auto c = served.Client();
  for (const char* path : {"/stackwell", "/healthz", "/stackwell", "/healthz"}) {
    const auto start = Clock::now();
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_LT(Seconds(start), 0.25) << path;
  }
  for (auto& r : reads) {
    const auto [status, took] = r.get();
    EXPECT_EQ(status, 503);
    EXPECT_LT(took, 2.0);
  }
  postgres_->Signal(SIGCONT);
  int status = 0;
  const auto start = Clock::now();
  while (status != 200 && Seconds(start) < 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto res = c.Get("/v1/me", Bearer(token));
    status = res ? res->status : -1;
  }
  EXPECT_EQ(status, 200);
}

// The real executable on a port of its own; killed (SIGTERM, then waited for) when done.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& database) {
    port_ = FreePort();
    pid_ = fork();
    if (pid_ == 0) {
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      const std::string port = std::to_string(port_);
      execl(STACKWELL_API_EXE, STACKWELL_API_EXE, "--port", port.c_str(), "--database", database.c_str(), nullptr);
      _exit(127);
    }
  }
  // Until /readyz says ready (true) or the process is gone or 10 s passed (false).
  bool Ready() {
    for (int i = 0; i < 200; ++i) {
      httplib::Client c("127.0.0.1", port_);
      c.set_connection_timeout(1);
      if (auto res = c.Get("/readyz"); res && res->status == 200) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~ServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Two processes over one database hold one limit: five new players an hour from an address
// (burst 5) in all, not five each.
TEST_F(Operations, TwoProcessesShareTheirRateLimits) {
  const std::string database = Database();
  ServerProcess a(database), b(database);
  ASSERT_TRUE(a.Ready());
  ASSERT_TRUE(b.Ready());
  std::vector<int> statuses;
  for (int i = 0; i < 8; ++i) {
    httplib::Client c("127.0.0.1", (i % 2 ? b : a).port());
    c.set_read_timeout(5);
    // Names are unique: each a name of its own, so only the limit refuses.
    auto res = c.Post("/v1/players", R"({"name":"Shared )" + std::to_string(i) + R"("})", "application/json");
    statuses.push_back(res ? res->status : -1);
  }
  EXPECT_EQ(statuses, (std::vector<int>{201, 201, 201, 201, 201, 429, 429, 429}));
}

// Two server processes started at the same moment on an empty database both come up, every time
// (the loser of the migration lock waits, then finds the schema made).
TEST_F(Operations, ServersRacingOnAnEmptyDatabaseBothStart) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string database = Database();
    ServerProcess a(database), b(database);
    EXPECT_TRUE(a.Ready());
    EXPECT_TRUE(b.Ready());
  }
}

// A database this server may read but not write (here: read-only transactions, as on a standby)
// stops the start with the reason.
TEST_F(Operations, AReadOnlyDatabaseIsReportedAtStart) {
  const std::string where = Database();
  std::string why;
  ASSERT_TRUE(OpenLeaderboardStore(where, why)) << why;
  const std::string db = where.substr(where.find("dbname=") + 7);
  ASSERT_EQ(std::system(("psql \"" + where + "\" -q -c 'ALTER DATABASE " + db +
                         " SET default_transaction_read_only = on' > /dev/null").c_str()),
            0);
  why.clear();
  EXPECT_FALSE(OpenLeaderboardStore(where, why));
  EXPECT_NE(why.find("cannot be written"), std::string::npos) << why;
}

TEST(TrustedProxies, BelievesXForwardedForOnlyFromTheProxiesListed) {
  TrustedProxies proxies;
  std::string why;
  ASSERT_TRUE(proxies.Parse({"10.0.0.0/8", "127.0.0.2", "fd00::/8"}, why)) << why;
  const struct {
    const char* peer;
    const char* forwarded;  // null: no header
    const char* client;
  } cases[] = {
      {"127.0.0.1", "203.0.113.9", "127.0.0.1"},                // not a proxy: the header is the client's word
      {"127.0.0.2", "203.0.113.9", "203.0.113.9"},              // the proxy says who
      {"127.0.0.2", nullptr, "127.0.0.2"},
      {"10.1.2.3", "198.51.100.1, 203.0.113.9", "203.0.113.9"},  // the right-most hop not ours
      {"10.1.2.3", "198.51.100.1, 203.0.113.9, 10.9.9.9", "203.0.113.9"},
      {"10.1.2.3", "10.0.0.5, 10.9.9.9", "10.0.0.5"},           // all ours: the farthest
      {"10.1.2.3", "1.2.3.4, junk, 10.9.9.9", "10.9.9.9"},      // nothing left of a bad entry
      {"fd12::1", "2001:db8::7", "2001:db8::7"},
      {"fe80::1", "2001:db8::7", "fe80::1"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.peer) + " / " + (k.forwarded ? k.forwarded : "-"));
    EXPECT_EQ(proxies.ClientAddress(k.peer, k.forwarded ? std::optional<std::string>(k.forwarded) : std::nullopt), k.client);
  }
  for (const char* bad : {"10.0.0.0/33", "::1/129", "example.org", "10.0.0.0/", "10.0.0/8"})
    EXPECT_FALSE(proxies.Parse({bad}, why)) << bad;
}

// Behind the proxy each player has a limit of their own; a client that is not the proxy cannot
// get out of its limit with a made-up header.
TEST(TrustedProxies, RateLimitsAndTheLogTakeTheForwardedClient) {
  ServerOptions options;
  options.database = ::testing::TempDir() + "stackwell_proxy_" + std::to_string(getpid()) + ".db";
  std::filesystem::remove(options.database);
  options.trustedProxies = {"127.0.0.2"};
  options.leaderboard.createBurst = 2;
  Served served(options);
  int created = 0;
  auto create = [&](const char* from, const std::string& forwarded) {
    httplib::Client c("127.0.0.1", served.port());
    c.set_interface(from);
    c.set_read_timeout(3);
    const std::string name = R"({"name":"p)" + std::to_string(created++) + R"("})";  // names are unique
    auto res = c.Post("/v1/players", httplib::Headers{{"X-Forwarded-For", forwarded}}, name, "application/json");
    return res ? res->status : -1;
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(create("127.0.0.2", "198.51.100." + std::to_string(i)), 201) << i;
  std::vector<int> direct;
  for (int i = 0; i < 4; ++i) direct.push_back(create("127.0.0.1", "198.51.100." + std::to_string(10 + i)));
  EXPECT_EQ(direct, (std::vector<int>{201, 201, 429, 429}));
  EXPECT_TRUE(served.Logged("198.51.100.3 \"POST /v1/players\" 201"));
  EXPECT_FALSE(served.Logged("198.51.100.10 "));
  std::filesystem::remove(options.database);
}

TEST(Leaderboard, TakesTheBearerSchemeInAnyCase) {
  ServerOptions options;
  options.database = ::testing::TempDir() + "stackwell_scheme_" + std::to_string(getpid()) + ".db";
  std::filesystem::remove(options.database);
  Served served(options);
  auto c = served.Client();
  auto created = c.Post("/v1/players", R"({"name":"Case"})", "application/json");
  ASSERT_TRUE(created);
  const std::string token = json::parse(created->body)["token"];
  for (const char* scheme : {"Bearer", "bearer", "BEARER", "bEaReR"}) {
    auto res = c.Get("/v1/me", Bearer(token, scheme));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << scheme;
  }
  EXPECT_EQ(c.Get("/v1/me", Bearer(token, "Basic"))->status, 401);
  std::filesystem::remove(options.database);
}

// A store that can be read but not written stops the start with the reason, instead of
// answering every write 500.
TEST(Leaderboard, AStoreThatCannotBeWrittenIsReportedAtStart) {
  const std::string path = ::testing::TempDir() + "stackwell_readonly_" + std::to_string(getpid()) + ".db";
  std::filesystem::remove(path);
  {
    std::string why;
    ASSERT_TRUE(OpenLeaderboardStore(path, why)) << why;
  }
  // Read-only to everybody; root ignores file modes, so the test runs the server as nobody then.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (geteuid() == 0) {
    const std::string exe = STACKWELL_API_EXE;
    const std::string out = ::testing::TempDir() + "stackwell_readonly_out.txt";
    const int rc = std::system(("runuser -u nobody -- " + exe + " --port 0 --database " + path + " > " + out + " 2>&1").c_str());
    std::ifstream in(out);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(rc, 0);
    EXPECT_NE(said.find("cannot be written"), std::string::npos) << said;
    std::filesystem::remove(out);
  } else {
    ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.database = path;
    ApiServer server(options, [](const std::string&) {});
    std::string why;
    EXPECT_FALSE(server.Bind(why));
    EXPECT_NE(why.find("cannot be written"), std::string::npos) << why;
  }
  std::filesystem::remove(path);
}

}  // namespace
