#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "server/ApiServer.h"
#include "services/Client.h"
#include "services/DataManager.h"
#include "services/GameRequest.h"
#include "services/HTTPRequest.h"
#include "services/RateConfigJSON.h"
#include "services/RespondChecker.h"
#include "services/URLBuilder.h"
#include "session/GameConfig.h"

struct ClientProbe {
  static int NotAvailable() { return Client::hookCalls_[Client::kNotAvailable]; }
  static int Waiting() { return Client::hookCalls_[Client::kWaiting]; }
  static int Failed() { return Client::hookCalls_[Client::kFailed]; }
  static int Complete() { return Client::hookCalls_[Client::kComplete]; }
  static void Reset() { Client::hookCalls_ = {}; }
};

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The real API server on a free loopback port, serving on its own thread.
class RealServer {
 public:
  explicit RealServer(bool ratePrompt) {
    ServerOptions options;
    options.port = 0;
    options.ratePrompt = ratePrompt;
    server_ = std::make_unique<ApiServer>(options, [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    });
    std::string why;
    if (!server_->Bind(why)) ADD_FAILURE() << why;
    thread_ = std::thread([this] { server_->Run(); });
  }
  ~RealServer() {
    server_->Stop();
    thread_.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(server_->port()) + "/"; }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  std::unique_ptr<ApiServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

// A local server that misbehaves on purpose, or answers a canned body. Loopback only; each
// connection gets a thread that ends when the server is destroyed.
class ScriptedServer {
 public:
  // Raw: `body` is the whole answer, status line and headers included.
  enum class Behaviour { Refuse, Answer, Raw, NeverAnswer, Drip, Status500, OversizeDeclared, OversizeUndeclared };

  explicit ScriptedServer(Behaviour behaviour, std::string body = {}) : behaviour_(behaviour), body_(std::move(body)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Bound but not listening: the port is ours and every connection is refused.
    if (behaviour_ == Behaviour::Refuse) return;
    listen(listen_, 8);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : connections_) t.join();
    close(listen_);
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The first request received, as bytes.
  std::string FirstRequest() {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? std::string() : requests_.front();
  }

 private:
  void Accept() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      connections_.emplace_back([this, fd] {
        Serve(fd);
        close(fd);
      });
    }
  }
  // Reads until the end of the headers plus a declared body, or the server stops.
  std::string ReadRequest(int fd) {
    std::string in;
    while (!stop_) {
      const auto end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = 0;
        if (auto cl = in.find("Content-Length: "); cl != std::string::npos) length = std::stoul(in.substr(cl + 16));
        if (in.size() >= end + 4 + length) break;
      }
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[2048];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
    }
    return in;
  }
  void Write(int fd, const std::string& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Sleeps in short slices so that a stop is never kept waiting.
  void Pause(std::chrono::milliseconds total) {
    for (auto end = Clock::now() + total; !stop_ && Clock::now() < end;) std::this_thread::sleep_for(10ms);
  }
  void Serve(int fd) {
    const std::string request = ReadRequest(fd);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    const std::string big(200 * 1024, ' ');
    switch (behaviour_) {
      case Behaviour::Refuse: break;
      case Behaviour::Answer:
        Write(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        break;
      case Behaviour::Raw: Write(fd, body_); break;
      case Behaviour::NeverAnswer:
        while (!stop_) Pause(100ms);
        break;
      case Behaviour::Drip: {
        const std::string answer = R"({"code":0,"data":true})";
        Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer.size()) + "\r\n\r\n");
        for (char c : answer) {
          if (stop_) break;
          Write(fd, std::string(1, c));
          Pause(1000ms);
        }
        break;
      }
      case Behaviour::Status500:
        Write(fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 22\r\nConnection: close\r\n\r\n"
                  R"({"code":0,"data":true})");
        break;
      case Behaviour::OversizeDeclared:
      case Behaviour::OversizeUndeclared: {
        // Valid JSON saying true, padded beyond the cap.
        const std::string answer = R"({"code":0,"data":true,"pad":")" + big + "\"}";
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (behaviour_ == Behaviour::OversizeDeclared) head += "Content-Length: " + std::to_string(answer.size()) + "\r\n";
        Write(fd, head + "\r\n" + answer);
        break;
      }
    }
  }

  Behaviour behaviour_;
  std::string body_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // touched by the acceptor only, joined after it
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Starts of the game reduced to what the fetch needs: a scene holding a Client, a 1/60 s clock,
// a store in a file (so a restart reads what the last run wrote), the device online.
class RemoteConfig : public ::testing::Test {
 protected:
  static constexpr engine::HttpLimits kLimits{500, 1500, 64 * 1024};

  RemoteConfig() {
    storePath_ = ::testing::TempDir() + "stackwell_http_test_" + std::to_string(getpid()) + ".db";
    std::remove(storePath_.c_str());
    engine::Prefs::Current().Open(storePath_);
    engine::Device::OverrideReachability(true);
    engine::HttpClient::Current().SetLimits(kLimits);
    ClientProbe::Reset();
    savedBaseUrl_ = GameConfig::API_BASE_URL();
  }
  ~RemoteConfig() override {
    EndRun();
    GameConfig::API_BASE_URL() = savedBaseUrl_;
    engine::HttpClient::Current().SetLimits(engine::HttpLimits{});
    engine::Device::OverrideReachability(std::nullopt);
    engine::Prefs::Current().Close();
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((storePath_ + suffix).c_str());
  }

  // A fresh start of the app: the store is reopened and the scene built again.
  void StartRun(const std::string& baseUrl, bool withClient = true) {
    EndRun();
    engine::Prefs::Current().Close();
    engine::Prefs::Current().Open(storePath_);
    GameConfig::API_BASE_URL() = baseUrl;
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    driver = std::make_unique<engine::HeadlessDriver>(*loop);
    if (withClient) scene->CreateObject("Client")->AddComponent<Client>();
  }
  void EndRun() {
    if (!scene) return;
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    // A runner destroyed with the scene lets go of its transfer.
    EXPECT_EQ(engine::HttpClient::Current().Count(), 0u);
  }

  void Step() {
    const auto start = Clock::now();
    driver->Step(1);
    longestFrame = std::max(longestFrame, Clock::now() - start);
  }
  bool RunnerAlive() const { return scene->FindByPath(HTTPRequest::OBJECT_NAME) != nullptr; }
  // Steps frames, a little real time apart, until `done` or `limit` of real time.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    for (auto end = Clock::now() + limit; Clock::now() < end;) {
      Step();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // The first frame sends the request; then frames run until its runner is gone.
  bool RunFetch() {
    Step();
    return RunUntil([this] { return !RunnerAlive(); });
  }
  static int StoredFlag() { return engine::Prefs::Current().GetInt(GameConfig::ENABLE_RATING_TO_UNLOCK_CUSTOM_THEME, -99); }
  static bool Flag() { return DataManager::instance()->IsEnableRequestRate(); }

  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  std::unique_ptr<engine::HeadlessDriver> driver;
  Clock::duration longestFrame{};

 private:
  std::string storePath_;
  std::string savedBaseUrl_;
};

TEST_F(RemoteConfig, FetchedFlagIsStoredAndOutlivesStartsWithoutTheServer) {
  auto server = std::make_unique<RealServer>(true);
  const std::string base = server->BaseUrl();

  // First start, no network: nothing is sent and the flag reads false.
  engine::Device::OverrideReachability(false);
  StartRun(base);
  Step();
  EXPECT_FALSE(RunnerAlive());
  EXPECT_EQ(ClientProbe::NotAvailable(), 1);
  EXPECT_FALSE(Flag());
  engine::Device::OverrideReachability(true);

  // Online with the server answering true: exactly base + "stackwell" is asked for; the flag is
  // true as soon as the answer is in, and "A" holds 1.
  StartRun(base);
  Step();
  EXPECT_EQ(GameRequest::lastRequestURL, base + "stackwell");
  EXPECT_TRUE(RunnerAlive());
  ASSERT_TRUE(RunUntil([this] { return !RunnerAlive(); }));
  EXPECT_TRUE(Flag());
  EXPECT_EQ(StoredFlag(), 1);
  ASSERT_EQ(server->Log().size(), 1u);
  EXPECT_NE(server->Log()[0].find("\"GET /stackwell\" 200"), std::string::npos) << server->Log()[0];

  // A later start with the server down (the transfer fails): the stored value stays in force.
  server.reset();
  StartRun(base);
  EXPECT_TRUE(Flag());  // before any answer could arrive
  ASSERT_TRUE(RunFetch());
  EXPECT_TRUE(Flag());
  EXPECT_EQ(ClientProbe::Failed(), 1);

  // And offline again: still true from the store.
  engine::Device::OverrideReachability(false);
  StartRun(base);
  Step();
  EXPECT_TRUE(Flag());
  engine::Device::OverrideReachability(true);

  // A server now answering false turns it off, in memory and in the store.
  RealServer off(false);
  StartRun(off.BaseUrl());
  ASSERT_TRUE(RunFetch());
  EXPECT_FALSE(Flag());
  EXPECT_EQ(StoredFlag(), 0);
  EXPECT_LT(longestFrame, 50ms);
}

TEST_F(RemoteConfig, OnlyACodeZeroAnswerChangesTheFlag) {
  struct Case {
    const char* body;
    int storedBefore;
    bool flagAfter;
    const char* logged;  // a line that must appear, or null
  };
  const Case cases[] = {
      {R"({"code":0,"data":true})", 0, true, nullptr},
      {R"({"data":true})", 0, true, nullptr},  // a missing code is 0
      // An OK answer without its flag is refused, not read as false.
      {R"({"code":0})", 1, true, "error: Exception = data is missing"},
      {"{}", 1, true, "error: Exception = data is missing"},
      {R"({"code":0,"data":null})", 1, true, "error: Exception = data is not a boolean"},
      {R"({"code":0,"data":"false"})", 1, true, "error: Exception = data is not a boolean"},
      {R"({"code":0,"data":false,"extra":[1,2]})", 1, false, nullptr},
      {R"({"code":1,"data":true})", 0, false, "info: [Network] The server answered code 1"},
      {R"({"code":1})", 1, true, "info: [Network] The server answered code 1"},
      {R"({"code":7,"data":true})", 0, false, "info: [Network] Errorcode = 7"},
      {R"({"code":-3,"data":true})", 0, false, "info: [Network] Errorcode = -3"},
      {"", 1, true, "error: Exception = "},
      {"{\"code\":0,\"data\":tr", 0, false, "error: Exception = "},
      {R"({"code":"0","data":true})", 0, false, "error: Exception = "},
      {R"({"code":0,"data":1})", 0, false, "error: Exception = "},
      {R"({"code":4294967296,"data":true})", 0, false, "error: Exception = "},
      {R"([{"code":0,"data":true}])", 0, false, "error: Exception = "},
      {"null", 1, true, "error: Exception = "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    ScriptedServer server(ScriptedServer::Behaviour::Answer, k.body);
    engine::Prefs::Current().SetInt(GameConfig::ENABLE_RATING_TO_UNLOCK_CUSTOM_THEME, k.storedBefore);
    engine::LogCapture log;
    StartRun(server.BaseUrl());
    ASSERT_TRUE(RunFetch());
    EXPECT_EQ(Flag(), k.flagAfter);
    EXPECT_EQ(StoredFlag(), k.flagAfter ? 1 : 0);
    // A request that changes nothing says so in one line; one that works says nothing.
    if (k.logged) {
      ASSERT_EQ(log.Lines().size(), 1u) << k.body;
      EXPECT_EQ(log.Lines()[0].rfind(k.logged, 0), 0u) << log.Lines()[0];
    } else {
      EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    }
  }
}

TEST_F(RemoteConfig, OnlyA2xxAnswerCountsAndEveryOtherOneIsLoggedOnce) {
  const std::string flag = R"({"code":0,"data":true})";
  const std::string length = "Content-Length: " + std::to_string(flag.size()) + "\r\n";
  struct Case {
    std::string answer;
    bool counts;         // the flag is taken from it
    const char* logged;  // the one line a refused answer leaves
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\n" + length + "\r\n" + flag, true, nullptr},
      {"HTTP/1.1 203 Non-Authoritative Information\r\n" + length + "\r\n" + flag, true, nullptr},
      {"HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + flag, true, nullptr},  // the body ends with the connection
      // Not followed, and not the answer asked for.
      {"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n" + length + "\r\n" + flag, false, "error: [Network] GET "},
      {"HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\n" + length + "\r\n" + flag, false, "error: [Network] GET "},
      {"HTTP/1.1 304 Not Modified\r\n\r\n", false, "error: [Network] GET "},
      // curl takes an unasked-for protocol switch with a body as a finished transfer.
      {"HTTP/1.1 101 Switching Protocols\r\nConnection: close\r\n\r\n" + flag, false, "error: [Network] GET "},
      {"HTTP/1.1 404 Not Found\r\n" + length + "\r\n" + flag, false, "error: [Network] GET "},
      {"HTTP/1.1 503 Service Unavailable\r\n" + length + "\r\n" + flag, false, "error: [Network] GET "},
      // A 2xx answer is read, and its body must still be a whole answer.
      {"HTTP/1.1 204 No Content\r\n\r\n", false, "error: Exception = "},
      {"not HTTP at all\r\n\r\n", false, "error: [Network] GET "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    ScriptedServer server(ScriptedServer::Behaviour::Raw, k.answer);
    engine::Prefs::Current().SetInt(GameConfig::ENABLE_RATING_TO_UNLOCK_CUSTOM_THEME, 0);
    ClientProbe::Reset();
    engine::LogCapture log;
    StartRun(server.BaseUrl());
    ASSERT_TRUE(RunFetch());
    EXPECT_EQ(Flag(), k.counts);
    EXPECT_EQ(StoredFlag(), k.counts ? 1 : 0);
    if (k.counts) {
      EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
      continue;
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind(k.logged, 0), 0u) << log.Lines()[0];
    // A refused transfer names the address and why, and takes the failure action.
    if (std::string(k.logged).find("[Network] GET") != std::string::npos) {
      EXPECT_NE(log.Lines()[0].find("'" + server.BaseUrl() + "stackwell' failed: "), std::string::npos) << log.Lines()[0];
      EXPECT_EQ(ClientProbe::Failed(), 1);
    }
  }
}

TEST_F(RemoteConfig, AMisbehavingServerLeavesTheFlagAloneAndNoFrameWaitsOnIt) {
  using B = ScriptedServer::Behaviour;
  const B cases[] = {B::Refuse, B::NeverAnswer, B::Drip, B::Status500, B::OversizeDeclared, B::OversizeUndeclared};
  for (B behaviour : cases) {
    SCOPED_TRACE(static_cast<int>(behaviour));
    ScriptedServer server(behaviour);
    engine::Prefs::Current().SetInt(GameConfig::ENABLE_RATING_TO_UNLOCK_CUSTOM_THEME, 0);
    ClientProbe::Reset();
    longestFrame = {};
    engine::LogCapture log;
    StartRun(server.BaseUrl());
    // Beside the Client's fetch, a request of our own shows what the failure action is given.
    std::optional<int> failedCode;
    std::string failedText;
    bool succeeded = false;
    GameRequest::Request(
        "stackwell", HttpMethod::GET, std::nullopt, [&](URLRequest&) { succeeded = true; },
        [&](URLRequest& r) {
          failedCode = r.respondCode;
          failedText = r.errorMessage;
        },
        GameRequest::Mode::Normal);
    const auto start = Clock::now();
    ASSERT_TRUE(RunFetch());
    // The transfer limits end it, not the test's patience.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLimits.totalTimeoutMs) + 1500ms);
    EXPECT_FALSE(succeeded);
    ASSERT_TRUE(failedCode.has_value());
    EXPECT_EQ(*failedCode, -1);
    EXPECT_FALSE(failedText.empty());
    EXPECT_EQ(ClientProbe::Failed(), 1);  // the Client's own fetch took the default failure action
    EXPECT_EQ(ClientProbe::Waiting(), 2);
    EXPECT_EQ(ClientProbe::Complete(), 0);
    EXPECT_FALSE(Flag());
    EXPECT_EQ(StoredFlag(), 0);
    EXPECT_LT(longestFrame, 500ms);  // a blocked frame would wait out a transfer limit: seconds
    // Each of the two failed requests left one line, with the client's reason (the two reasons
    // may differ in the milliseconds a time-out names).
    ASSERT_EQ(log.Lines().size(), 2u);
    const std::string prefix = "error: [Network] GET '" + server.BaseUrl() + "stackwell' failed: ";
    for (const std::string& line : log.Lines()) {
      EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
      EXPECT_GT(line.size(), prefix.size()) << line;
    }
    EXPECT_TRUE(log.Lines()[0] == prefix + failedText || log.Lines()[1] == prefix + failedText);
  }
}

TEST_F(RemoteConfig, OfflineSendsNothingAndOnlyAQuietRequestSkipsTheHook) {
  RealServer server(true);
  engine::Device::OverrideReachability(false);
  StartRun(server.BaseUrl(), false);
  for (auto mode : {GameRequest::Mode::Silent, GameRequest::Mode::Normal, GameRequest::Mode::Retry}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ClientProbe::Reset();
    int callbacks = 0;
    GameRequest::Request(
        "stackwell", HttpMethod::GET, std::nullopt, [&](URLRequest&) { ++callbacks; }, [&](URLRequest&) { ++callbacks; },
        mode);
    GameRequest::RequestWithoutWaiting("stackwell", HttpMethod::GET, std::nullopt, nullptr, nullptr, mode);
    EXPECT_FALSE(RunnerAlive());
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(ClientProbe::NotAvailable(), mode == GameRequest::Mode::Silent ? 0 : 2);
    EXPECT_EQ(ClientProbe::Waiting() + ClientProbe::Failed() + ClientProbe::Complete(), 0);
  }
  EXPECT_TRUE(server.Log().empty());
}

TEST_F(RemoteConfig, GetCarriesTheQueryAndPostAFormBody) {
  ScriptedServer getServer(ScriptedServer::Behaviour::Answer, R"({"code":0})");
  StartRun(getServer.BaseUrl(), false);
  std::string fullUrl;
  std::string text;
  std::vector<uint8_t> bytes;
  int code = -9;
  HttpParams params{{"a", 1}, {"b", std::nullopt}, {"name", "a b/c"}};
  GameRequest::Request(
      "stackwell", HttpMethod::GET, params,
      [&](URLRequest& r) {
        fullUrl = r.fullURL;
        text = r.respondText;
        bytes = r.respondByteArray;
        code = r.respondCode;
      },
      nullptr, GameRequest::Mode::Normal);
  ASSERT_TRUE(RunUntil([&] { return !RunnerAlive(); }));
  EXPECT_EQ(fullUrl, getServer.BaseUrl() + "stackwell?a=1&b=&name=a+b%2fc");
  EXPECT_EQ(getServer.FirstRequest().rfind("GET /stackwell?a=1&b=&name=a+b%2fc HTTP/1.1\r\n", 0), 0u)
      << getServer.FirstRequest();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text, R"({"code":0})");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);

  ScriptedServer postServer(ScriptedServer::Behaviour::Answer, R"({"code":0})");
  GameConfig::API_BASE_URL() = postServer.BaseUrl();
  fullUrl.clear();
  GameRequest::Request(
      "stackwell", HttpMethod::POST, params, [&](URLRequest& r) { fullUrl = r.fullURL; }, nullptr,
      GameRequest::Mode::Normal);
  ASSERT_TRUE(RunUntil([&] { return !RunnerAlive(); }));
  EXPECT_EQ(fullUrl, postServer.BaseUrl() + "stackwell");  // the parameters go in the body
  const std::string request = postServer.FirstRequest();
  EXPECT_EQ(request.rfind("POST /stackwell HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "a=1&b=&name=a%20b%2Fc");
}

TEST_F(RemoteConfig, AnAddressTheClientCannotUseFailsInALaterFrame) {
  StartRun("ftp://127.0.0.1:9/", false);
  engine::LogCapture log;
  bool failed = false;
  GameRequest::Request(
      "stackwell", HttpMethod::GET, std::nullopt, nullptr, [&](URLRequest& r) { failed = r.respondCode == -1; },
      GameRequest::Mode::Normal);
  EXPECT_FALSE(failed);  // never inside the caller's own call
  Step();
  EXPECT_TRUE(failed);
  EXPECT_TRUE(log.Contains("only http and https"));
}

TEST_F(RemoteConfig, AFailedRequestsLineKeepsThePasswordOfItsAddressOut) {
  ScriptedServer server(ScriptedServer::Behaviour::Status500);
  const std::string base = server.BaseUrl();
  StartRun("http://player:s3cret@" + base.substr(7), false);
  engine::LogCapture log;
  GameRequest::Request("stackwell", HttpMethod::GET, std::nullopt, nullptr, nullptr, GameRequest::Mode::Normal);
  ASSERT_TRUE(RunUntil([&] { return !RunnerAlive(); }));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("error: [Network] GET 'http://***@127.0.0.1:", 0), 0u) << log.Lines()[0];
  EXPECT_FALSE(log.Contains("s3cret"));
}

TEST(URLBuilderTest, BuildsQueriesInOrderAndEscapesValuesOnly) {
  EXPECT_EQ(URLBuilder::BuildQuery(HttpParams{{"a", 1}, {"b", std::nullopt}}, true), "?a=1&b=");
  EXPECT_EQ(URLBuilder::BuildQuery(HttpParams{{"b", std::nullopt}, {"a", 1}}, false), "b=&a=1");
  EXPECT_EQ(URLBuilder::BuildQuery(HttpParams{}, true), "");
  EXPECT_EQ(URLBuilder::BuildQuery(std::optional<HttpParams>(), true), "");
  EXPECT_EQ(URLBuilder::BuildQuery(HttpParams{{"k/ey", "a b/c"}}, true), "?k/ey=a+b%2fc");
  EXPECT_EQ(URLBuilder::BuildURL("http://h:9004/stackwell", HttpParams{{"n", 2.5}, {"t", true}}),
            "http://h:9004/stackwell?n=2.5&t=true");
  EXPECT_EQ(URLBuilder::BuildURL("http://h:9004/stackwell", std::nullopt), "http://h:9004/stackwell");

  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a b/c", "a+b%2fc"},
      {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
       "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
      {"AZaz09-_.~*()", "AZaz09-_.~*()"},
      {"\t\n\x1f\x7f", "%09%0a%1f%7f"},
      {"\xc3\xa9\xe0\xb8\x81", "%c3%a9%e0%b8%81"},  // UTF-8 bytes, lower-case digits
      {"", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(URLBuilder::EscapeURL(k.in), k.out) << k.in;
}

TEST(RespondCheckerTest, HandsCodesZeroAndOneToTheValidatorAndLogsTheRest) {
  struct Case {
    const char* body;
    std::optional<int> validated;  // the code the validator gets, or none when it is not called
    bool record;                   // it gets a record
    bool data;
    const char* logged;
  };
  const Case cases[] = {
      {R"({"code":0,"data":false})", 0, true, false, nullptr},
      {R"({"data":true})", 0, true, true, nullptr},
      {R"({"code":0})", 1, false, false, "error: Exception = "},  // an OK answer carries its flag
      {R"({"code":1,"data":true})", 1, true, true, nullptr},
      {R"({"code":7})", std::nullopt, false, false, "info: [Network] Errorcode = 7"},
      {R"({"code":-1})", std::nullopt, false, false, "info: [Network] Errorcode = -1"},
      {"", 1, false, false, "error: Exception = "},
      {"<html>", 1, false, false, "error: Exception = "},
      {"42", 1, false, false, "error: Exception = "},
      {R"({"code":0.5})", 1, false, false, "error: Exception = "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    URLRequest request("http://127.0.0.1:9004/stackwell", nullptr, nullptr, nullptr);
    request.respondText = k.body;
    engine::LogCapture log;
    std::optional<int> got;
    bool gotRecord = false;
    bool gotData = false;
    RespondChecker::Validate<RateConfigJSON>(request, [&](int32_t code, const RateConfigJSON* r) {
      got = code;
      gotRecord = r != nullptr;
      gotData = r && r->data;
    });
    EXPECT_EQ(got, k.validated);
    EXPECT_EQ(gotRecord, k.record);
    EXPECT_EQ(gotData, k.data);
    if (k.logged) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].rfind(k.logged, 0), 0u) << log.Lines()[0];
      // The exception line says what is wrong with the body.
      if (k.validated) {
        EXPECT_GT(log.Lines()[0].size(), std::string(k.logged).size());
      } else {
        EXPECT_EQ(log.Lines()[0], k.logged);
      }
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

TEST(URLRequestTest, SendRecordsItsTriggersAndCountsAttempts) {
  engine::Scene scene;
  engine::Device::OverrideReachability(true);
  auto request = URLRequest::Make("http://127.0.0.1:9/stackwell", nullptr, nullptr, nullptr);
  EXPECT_EQ(request->waitingTrigger, 1000);
  EXPECT_EQ(request->timeoutTrigger, 60000);
  EXPECT_TRUE(request->fullURL.empty());
  request->WithParam(HttpMethod::GET, HttpParams{{"x", "1"}}).Send(5, 6);
  request->Send();
  EXPECT_EQ(request->attempt, 2);
  EXPECT_EQ(request->waitingTrigger, 5);
  EXPECT_EQ(request->timeoutTrigger, 6);
  EXPECT_EQ(request->fullURL, "http://127.0.0.1:9/stackwell?x=1");
  // Each send has its runner.
  int runners = 0;
  for (size_t i = 0; i < scene.rootCount(); ++i) runners += scene.GetRoot(i)->name() == HTTPRequest::OBJECT_NAME;
  EXPECT_EQ(runners, 2);
  // A request nobody shares cannot outlive the call, so it is not sent.
  URLRequest onStack("http://127.0.0.1:9/stackwell", nullptr, nullptr, nullptr);
  engine::LogCapture log;
  onStack.Send();
  EXPECT_TRUE(log.Contains("not shared"));
  EXPECT_EQ(scene.rootCount(), 2u);
  engine::Device::OverrideReachability(std::nullopt);
}

// A recorded window's answers come in a replay where they came in the window: the window takes
// what each poll delivered; the replay holds every answer until it is named, then delivers it at
// the next poll, whichever came first on the wire.
TEST(HttpAnswers, ARecordedAnswerIsDeliveredOnlyOnceNamedAndAtTheNextPoll) {
  ScriptedServer server(ScriptedServer::Behaviour::Answer, R"({"code":0})");
  auto settle = [](engine::HttpClient& c, const std::function<bool()>& done, Clock::duration most = 5s) {
    for (auto end = Clock::now() + most; Clock::now() < end && !done();) {
      c.PollNow();
      std::this_thread::sleep_for(5ms);
    }
  };
  engine::HttpClient window;
  const auto a = window.Get(server.BaseUrl() + "a");
  settle(window, [&] { return window.State(a) != engine::HttpState::Pending; });
  EXPECT_EQ(window.State(a), engine::HttpState::Done);
  EXPECT_EQ(window.TakeDelivered(), std::vector<uint64_t>{a.id});
  EXPECT_TRUE(window.TakeDelivered().empty());
  window.Release(a);

  engine::HttpClient replay;
  replay.DeliverOnly({}, 0);
  const auto first = replay.Get(server.BaseUrl() + "first");
  const auto second = replay.Get(server.BaseUrl() + "second");
  settle(
      replay, [] { return false; }, 300ms);  // both have come by now, and wait
  EXPECT_EQ(replay.State(first), engine::HttpState::Pending);
  EXPECT_EQ(replay.State(second), engine::HttpState::Pending);
  const uint64_t secondOnly[] = {second.id};
  ASSERT_TRUE(replay.DeliverOnly(secondOnly, 5));
  EXPECT_EQ(replay.State(second), engine::HttpState::Pending);  // until the frame's poll
  replay.PollNow();
  EXPECT_EQ(replay.State(second), engine::HttpState::Done);
  EXPECT_EQ(replay.Body(second), R"({"code":0})");
  EXPECT_EQ(replay.State(first), engine::HttpState::Pending);
  const uint64_t firstOnly[] = {first.id};
  ASSERT_TRUE(replay.DeliverOnly(firstOnly, 5));
  replay.PollNow();
  EXPECT_EQ(replay.State(first), engine::HttpState::Done);
  replay.Release(first);
  replay.Release(second);
  // An answer that never comes is waited for no longer than asked.
  ScriptedServer silent(ScriptedServer::Behaviour::NeverAnswer);
  const auto never = replay.Get(silent.BaseUrl() + "never");
  const uint64_t neverOnly[] = {never.id};
  const auto start = Clock::now();
  EXPECT_FALSE(replay.DeliverOnly(neverOnly, 0.2));
  EXPECT_LT(Clock::now() - start, 3s);
  replay.Release(never);
}

}  // namespace
