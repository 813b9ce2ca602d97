/*
 * Drives the HTTP server from the client's side and checks statuses, headers, bodies, closed
 * connections and log lines. Served runs a server inside the test process, set up through
 * ServerOptions; requests reach it through httplib or, where the bytes must be malformed, late or
 * cut short, through RawConnection, whose answer StatusOf reduces to a number. The program tests
 * run the built executable instead: Spawn forks it with its stderr on a pipe, ReadLineWith waits
 * for what it reports, and WaitExit turns its end into an exit code. Router and ServerLog are also
 * tested directly, without a connection.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/ApiServer.h"
#include "server/Served.h"
#include "server/HttpServer.h"
#include "server/Router.h"
#include "server/ServerLog.h"

namespace {

using Clock = std::chrono::steady_clock;


// A raw loopback connection, for requests a well-behaved client would not send.
class RawConnection {
 public:
  // Connects at once and keeps the outcome in connected_ instead of failing, because one test
  // expects the connection to be refused. The object owns the descriptor and closes it when
  // destroyed.
  explicit RawConnection(int port, const char* from = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (from != nullptr) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would end the
  // test process. A failed ASSERT here leaves Send, not the test that called it.
  void Send(const std::string& bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
  // For a peer that may hang up mid-way: whether every byte went.
  bool TrySend(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes or `limit` passes; `closed` tells which.
  std::string ReadUntilClosed(std::chrono::milliseconds limit, bool& closed) {
    std::string out;
    closed = false;
    // One deadline covers the whole call, so a peer that trickles bytes cannot stretch it. What
    // arrived before the deadline is returned even if the connection stays open, and a later call
    // reads on from there.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      // The clock may pass `end` between the loop's test and this one, leaving zero or less. A
      // negative timeout would make poll wait forever, so at least 1 ms is used; on a timeout or
      // an interruption the loop looks at the clock again.
      if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative value an error such as a reset. Both count as
      // closed, since a server that refuses a request with bytes still unread may end the
      // connection either way.
      if (n <= 0) {
        closed = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Reads the three digits after the nine characters of "HTTP/1.1 ", so "HTTP/1.1 405 ..." gives
// 405. Anything shorter or with another start gives 0, which the tests use to mean that the
// connection ended without an answer.
int StatusOf(const std::string& response) {
  if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
  return std::stoi(response.substr(9, 3));
}

// A request with `lines` header lines in all, `bytes` long up to the blank line.
std::string RequestWithHeaders(int lines, std::size_t bytes) {
  std::string head = "GET /stackwell HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
  // Host and Connection are the first two lines, so counting starts at 2: lines = 4 adds X-Line-2
  // and X-Line-3.
  for (int i = 2; i < lines; ++i) head += "X-Line-" + std::to_string(i) + ": v\r\n";
  // "X-Pad: " and the line end take 9 bytes, and the test before it keeps the unsigned subtraction
  // from wrapping. With lines = 4 and bytes = 6000 the head is 79 bytes long, so 5912 letters
  // bring it to exactly 6000. The pad is a line on top of `lines`; bytes = 0 leaves it out.
  if (head.size() + 8 < bytes) head += "X-Pad: " + std::string(bytes - head.size() - 9, 'p') + "\r\n";
  return head + "\r\n";
}

TEST(ApiServer, AnswersTheFlagFromItsSetting) {
  // Running both values proves that the answer follows the setting: whichever is the default, the
  // other round has to override it.
  for (bool flag : {true, false}) {
    ServerOptions options;
    options.ratePrompt = flag;
    Served served(options);
    auto c = served.Client();
    auto res = c.Get("/stackwell");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, flag ? R"({"code":0,"data":true})" : R"({"code":0,"data":false})");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // A query changes nothing.
    auto withQuery = c.Get("/stackwell?lang=th&v=2");
    ASSERT_TRUE(withQuery);
    EXPECT_EQ(withQuery->body, res->body);
  }
}

TEST(ApiServer, OtherPathsAre404AndOtherMethods405WithJsonBodies) {
  Served served;
  auto c = served.Client();
  struct Case {
    const char* method;
    const char* path;
    int status;
  };
  // Paths match as a whole, so a trailing slash or an extra letter is another path. POST /other
  // shows the order of the checks: the path is looked up first, and 405 is kept for a path that
  // exists.
  const Case cases[] = {
      {"GET", "/", 404},           {"GET", "/stackwell/", 404},  {"GET", "/stackwellx", 404},
      {"GET", "/api/stackwell", 404}, {"POST", "/other", 404},   {"POST", "/stackwell", 405},
      {"PUT", "/stackwell", 405},  {"PATCH", "/stackwell", 405}, {"DELETE", "/stackwell", 405},
      {"OPTIONS", "/stackwell", 405},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.method) + " " + k.path);
    // A hand-built request takes its method as plain text, so one loop can send them all.
    httplib::Request req;
    req.method = k.method;
    req.path = k.path;
    auto res = c.send(req);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, k.status);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
    // object, and the test fails with the body printed. The default of -1 below makes a missing
    // "code" fail as well.
    const auto body = nlohmann::json::parse(res->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << res->body;
    EXPECT_EQ(body.value("code", -1), 1);
    if (k.status == 405) {
      EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD");
    }
  }
  // HEAD is GET without the body; a method with no route table of its own is still 405.
  auto head = c.Head("/stackwell");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
  RawConnection raw(served.port());
  ASSERT_TRUE(raw.connected());
  // Connection: close asks the server to hang up after answering, so the read ends then and does
  // not run to its 3 seconds.
  raw.Send("TRACE /stackwell HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  bool closed = false;
  EXPECT_EQ(StatusOf(raw.ReadUntilClosed(std::chrono::milliseconds(3000), closed)), 405);
}

TEST(ApiServer, BoundsRequestSizeAndStalledClients) {
  ServerOptions options;
  options.maxBodyBytes = 512;
  options.readTimeoutMs = 300;
  options.keepAliveTimeoutMs = 1000;
  // Two threads are the least that can show the last case: the stalled client occupies one and the
  // other has to answer.
  options.threads = 2;
  Served served(options);

  {  // A body over the cap.
    RawConnection raw(served.port());
    raw.Send("POST /stackwell HTTP/1.1\r\nHost: x\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n" +
             std::string(4096, 'x'));
    bool closed = false;
    EXPECT_EQ(StatusOf(raw.ReadUntilClosed(std::chrono::milliseconds(3000), closed)), 413);
  }
  {  // A request line over the library's limit.
    RawConnection raw(served.port());
    raw.Send("GET /" + std::string(10000, 'a') + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    bool closed = false;
    const int status = StatusOf(raw.ReadUntilClosed(std::chrono::milliseconds(3000), closed));
    // Either refusal is accepted, since the library and not the server's own code decides which
    // one it gives.
    EXPECT_TRUE(status == 414 || status == 400) << status;
  }
  {  // A client that stalls mid-request is dropped after the read timeout, and meanwhile the
     // other thread still answers.
    RawConnection stalled(served.port());
    // Stops inside the name of the Host header. Without the blank line the request stays
    // incomplete, and the server can end it only by its read timeout.
    stalled.Send("GET /stackwell HTTP/1.1\r\nHo");
    auto c = served.Client();
    auto res = c.Get("/stackwell");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    bool closed = false;
    // The clock starts after the other client has been answered, so this bounds what is left of
    // the 300 ms timeout, with wide slack for a busy machine. The 5 second read limit lies above
    // the 4 seconds allowed, so a late close is told from none.
    const auto start = Clock::now();
    stalled.ReadUntilClosed(std::chrono::milliseconds(5000), closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
  }
}

TEST(Router, FindsThePathThenTheMethod) {
  Router router;
  // The handlers are null because the test looks routes up without calling them.
  router.Add({"/a", {"GET"}, 0, nullptr, nullptr});
  router.Add({"/b", {"POST", "PUT"}, 64, nullptr, nullptr});
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* allow;
  };
  // Status 0 means found, and then the route is set. A GET route takes HEAD as well and says so in
  // its Allow text; /b has no GET, so its text is just the methods it was given, in their order.
  const Case cases[] = {
      {"GET", "/a", 0, ""},          {"HEAD", "/a", 0, ""},  {"POST", "/a", 405, "GET, HEAD"},
      {"PUT", "/b", 0, ""},          {"GET", "/b", 405, "POST, PUT"}, {"GET", "/a/", 404, ""},
      {"DELETE", "/c", 404, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.method) + " " + k.path);
    const Router::Match m = router.Find(k.method, k.path);
    EXPECT_EQ(m.status, k.status);
    EXPECT_EQ(m.route != nullptr, k.status == 0);
    EXPECT_EQ(m.allow, k.allow);
  }
}

// The server under the API: routes with their own methods and body limits.
TEST(HttpServer, EachRouteHoldsItsOwnMethodsAndBodyLimit) {
  // The 16 is the body limit for paths without a route. The case of POST /none with a declared 17
  // bytes below goes one past it.
  Router router(16);
  router.Add({"/echo", {"POST"}, 64, [](const HttpRequest& req) {
                HttpResponse res;
                res.body = req.body + "|" + req.header("X-Tag").value_or("-") + "|" + req.query("q").value_or("-");
                res.contentType = "text/plain";
                return res;
              }, nullptr});
  router.Add({"/fail", {"GET"}, 0, [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("x"); }, nullptr});
  std::vector<std::string> log;
  // The callback fills `log` while the server runs, so both sides take this lock. The two are
  // declared before the server and therefore outlive it.
  std::mutex logMutex;
  HttpServer server({}, std::move(router), [&](const std::string& line) {
    std::lock_guard lock(logMutex);
    log.push_back(line);
  });
  std::string why;
  // Port 0 lets the system choose a free port, which server.port() reports once Listen has
  // succeeded. Start comes after it.
  ASSERT_TRUE(server.Listen("127.0.0.1", 0, why)) << why;
  ASSERT_TRUE(server.Start(why)) << why;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(3);
  // 64 bytes is exactly the route's limit and must pass; the chunked case below sends 65 and must
  // not.
  auto echo = c.Post("/echo?q=7", httplib::Headers{{"X-Tag", "t"}}, std::string(64, 'b'), "text/plain");
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->status, 200);
  EXPECT_EQ(echo->body, std::string(64, 'b') + "|t|7");
  auto wrongMethod = c.Get("/echo");
  ASSERT_TRUE(wrongMethod);
  EXPECT_EQ(wrongMethod->status, 405);
  EXPECT_EQ(wrongMethod->get_header_value("Allow"), "POST");
  auto thrown = c.Get("/fail");
  ASSERT_TRUE(thrown);
  EXPECT_EQ(thrown->status, 500);
  // The client sees a fixed text; the exception's own "x" does not appear in the answer.
  EXPECT_EQ(thrown->body, R"({"code":1,"error":"internal error"})");

  struct Case {
    const char* what;
    std::string bytes;
    int status;  // 0: closed without an answer
  };
  // A chunk size is written in hexadecimal: 41 is 65 bytes, one over the 64 of /echo. No length is
  // declared up front there, so the excess shows only while the body is being read, and the
  // connection ends without a status.
  const Case cases[] = {
      // Refused on the declared length alone: the body is never sent.
      {"declared over the route's limit", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n", 413},
      {"declared over the limit of a path no route takes", "POST /none HTTP/1.1\r\nHost: x\r\nContent-Length: 17\r\n\r\n", 413},
      {"chunked past the limit", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n" +
                                     std::string(65, 'c') + "\r\n0\r\n\r\n", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RawConnection raw(server.port());
    raw.Send(k.bytes);
    bool closed = false;
    const std::string answer = raw.ReadUntilClosed(std::chrono::milliseconds(3000), closed);
    EXPECT_EQ(StatusOf(answer), k.status) << answer;
    EXPECT_TRUE(closed);
  }
  // The server is shut down before the lines are counted, so no request is still running when the
  // log is read.
  server.Shutdown();
  std::lock_guard lock(logMutex);
  ASSERT_EQ(log.size(), 5u);
  // The echoed body is 64 letters plus "|t|7", which makes the 68 bytes logged. The logged path
  // leaves out the query ?q=7.
  EXPECT_NE(log[0].find("\"POST /echo\" 200 68"), std::string::npos) << log[0];
}

// A body's length said two ways is refused and the connection closed: a proxy in front that
// read it the other way would take the rest for a second request.
TEST(ApiServer, RefusesAmbiguousBodyLengthsWith400AndCloses) {
  Served served;
  struct Case {
    const char* what;
    const char* headers;
    int status;
    bool closed;
  };
  const Case cases[] = {
      {"two different lengths", "Content-Length: 4\r\nContent-Length: 40\r\n", 400, true},
      {"a length and chunked", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n", 400, true},
      {"a length that is a list", "Content-Length: 4, 40\r\n", 400, true},
      {"a length that is not a number", "Content-Length: +4\r\n", 400, true},
      // Read as usual: the route's own answer (this path takes no POST).
      {"the same length twice", "Content-Length: 4\r\nContent-Length: 4\r\n", 405, false},
      {"one length", "Content-Length: 4\r\n", 405, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RawConnection raw(served.port());
    // The server may refuse on the headers and hang up while the body is still on its way, so a
    // short write is no failure here. The four letters match the length of 4 in the accepted
    // cases.
    raw.TrySend(std::string("POST /stackwell HTTP/1.1\r\nHost: x\r\n") + k.headers + "\r\nabcd");
    bool closed = false;
    // After a 405 the connection may stay open for another request, and the read would then run to
    // its limit. Half a second is enough to collect the answer; a refusal gets longer, because the
    // close itself is awaited.
    const std::string answer = raw.ReadUntilClosed(std::chrono::milliseconds(k.closed ? 3000 : 500), closed);
    EXPECT_EQ(StatusOf(answer), k.status) << answer;
    if (k.closed) {
      EXPECT_TRUE(closed);
    }
  }
}

// Probes for a load balancer and for systemd: alive needs nothing; ready needs the store.
TEST(ApiServer, AnswersHealthAndReadiness) {
  ServerOptions options;
  // Readiness depends on the store, so the server gets a database file. The process id in its name
  // keeps test runs side by side from sharing it.
  options.database = ::testing::TempDir() + "stackwell_ready_" + std::to_string(getpid()) + ".db";
  Served served(options);
  auto c = served.Client();
  for (const char* path : {"/healthz", "/readyz"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(nlohmann::json::parse(res->body)["code"], 0) << path;
  }
  std::remove(options.database.c_str());
}

TEST(ApiServer, RefusesTooManyOrTooLargeHeadersWith431AndCloses) {
  struct Case {
    int lines;
    std::size_t bytes;
    int memory;  // connection memory; 0: the default
    int status;
  };
  // The cases sit on both sides of each limit: 100 lines pass and 101 do not; with 32 KiB of
  // connection memory 15 KiB of headers pass and 17 KiB do not. Zero bytes means no padding.
  const Case cases[] = {
      {100, 0, 0, 200},      {101, 0, 0, 431},         {4, 6000, 0, 200},
      {4, 17 * 1024, 0, 431},  // beyond the connection's memory: the library's own 431
      {4, 15 * 1024, 32 * 1024, 200}, {4, 17 * 1024, 32 * 1024, 431},  // beyond the set limit
      {4, 200 * 1024, 32 * 1024, 431},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.lines << " lines, " << k.bytes << " bytes, memory " << k.memory);
    // Connection memory is fixed when a server starts, so each case has a server of its own.
    ServerOptions options;
    if (k.memory != 0) options.connectionMemoryBytes = k.memory;
    Served served(options);
    RawConnection raw(served.port());
    raw.TrySend(RequestWithHeaders(k.lines, k.bytes));
    bool closed = false;
    const std::string answer = raw.ReadUntilClosed(std::chrono::milliseconds(3000), closed);
    EXPECT_EQ(StatusOf(answer), k.status) << answer.substr(0, 200);
    // This holds for the accepted cases too, because RequestWithHeaders asks for the connection to
    // be closed.
    EXPECT_TRUE(closed);
  }
}

TEST(ApiServer, CutsAClientWhoseWholeRequestIsLateThoughNeverSilent) {
  ServerOptions options;
  // The limit runs over the whole request. One byte about every 200 ms keeps the connection from
  // falling silent, but the 202 bytes would need some 40 seconds, so the cut has to come after
  // seven or eight of them.
  options.requestTimeoutMs = 1500;
  Served served(options);
  RawConnection slow(served.port());
  const std::string request = RequestWithHeaders(3, 200);
  const auto start = Clock::now();
  bool closed = false;
  std::size_t sent = 0;
  while (!closed && sent < request.size() && Clock::now() - start < std::chrono::seconds(5)) {
    if (!slow.TrySend(request.substr(sent++, 1))) break;
    // The read does two jobs: it spaces the bytes 200 ms apart, and it notices when the server
    // hangs up.
    slow.ReadUntilClosed(std::chrono::milliseconds(200), closed);
    if (sent == 3) {  // meanwhile others are served
      auto res = served.Client().Get("/stackwell");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 200);
    }
  }
  const auto took = Clock::now() - start;
  EXPECT_TRUE(closed);
  // The lower bound, just under the 1500 ms set, shows that the client was not cut early for some
  // other reason. The upper one allows for the 200 ms steps and a slow machine.
  EXPECT_GT(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

TEST(ApiServer, CapsTheConnectionsOfOneAddress) {
  ServerOptions options;
  options.perIpConnections = 3;
  Served served(options);
  // Held by pointer so that a growing vector moves the pointers and not the connections, whose
  // destructor closes the socket.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawConnection>(served.port()));
    ASSERT_TRUE(held.back()->connected());
  }
  // connect succeeds as soon as the kernel has queued the connection, before the server has
  // accepted it. Without the pause the fourth one could arrive while the server still counts fewer
  // than three.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all accepted by now
  RawConnection over(served.port());
  over.TrySend("GET /stackwell HTTP/1.1\r\nHost: x\r\n\r\n");
  bool closed = false;
  // The one over the cap is closed without a status line, hence 0 and not an error code.
  EXPECT_EQ(StatusOf(over.ReadUntilClosed(std::chrono::milliseconds(2000), closed)), 0);
  EXPECT_TRUE(closed);
  // Another address still gets in, and a held one is served as usual.
  RawConnection other(served.port(), "127.0.0.2");
  other.Send("GET /stackwell HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(StatusOf(other.ReadUntilClosed(std::chrono::milliseconds(2000), closed)), 200);
  held[0]->Send("GET /stackwell HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(StatusOf(held[0]->ReadUntilClosed(std::chrono::milliseconds(2000), closed)), 200);
}

TEST(ApiServer, WritesOneEscapedAccessLinePerRequest) {
  Served served;
  {
    auto c = served.Client();
    ASSERT_TRUE(c.Get("/stackwell"));
    ASSERT_TRUE(c.Get("/no%0Ahere\"x"));  // a decoded newline must not start a forged line
  }
  // The client's scope has ended by now, so Stop has no connection of its own to wait for. The log
  // is read after Stop, when both requests are finished.
  served.Stop();
  const auto log = served.Log();
  ASSERT_EQ(log.size(), 2u);
  // The body {"code":0,"data":false} is 23 bytes long; the flag is off when no option sets it.
  EXPECT_NE(log[0].find("127.0.0.1 \"GET /stackwell\" 200 23"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("\"GET /no\\x0ahere\\x22x\" 404"), std::string::npos) << log[1];
  for (const auto& line : log) EXPECT_EQ(line.find('\n'), std::string::npos);
}

// The log as JSON lines: every line an object with its time; an access line with its fields.
TEST(ServerLog, WritesJsonLinesWithTimesAndTheAccessFields) {
  ServerOptions options;
  options.jsonLog = true;
  Served served(options);
  ASSERT_TRUE(served.Client().Get("/stackwell"));
  ASSERT_TRUE(served.Client().Get("/no%0Ahere\"x\\"));  // still one valid line
  served.Stop();
  ASSERT_EQ(served.Log().size(), 2u);
  const std::string access = served.Log()[0];
  const auto odd = nlohmann::json::parse(served.Log()[1], nullptr, false);
  ASSERT_TRUE(odd.is_object()) << served.Log()[1];
  // Parsing gives back the decoded path with its newline, quote and backslash, while the raw line
  // checked next holds no newline: the escaping loses nothing.
  EXPECT_EQ(odd["path"], "/no\nhere\"x\\");
  EXPECT_EQ(served.Log()[1].find('\n'), std::string::npos);
  const std::string path = ::testing::TempDir() + "stackwell_json_" + std::to_string(getpid()) + ".log";
  std::remove(path.c_str());
  {
    ServerLog log;
    std::string why;
    ASSERT_TRUE(log.Open(path, true, why)) << why;
    // Plain text has to come out wrapped as "msg", while the access line, already a JSON object,
    // must keep its fields at the top level. The scope ends before the file is read, so the log is
    // closed by then.
    log.Write("a \"quoted\" line\twith a tab");
    log.Write(access);
  }
  std::ifstream in(path);
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line, nullptr, false));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    ASSERT_TRUE(l.is_object());
    EXPECT_TRUE(l["time"].is_string());
  }
  EXPECT_EQ(lines[0]["msg"], "a \"quoted\" line\twith a tab");
  EXPECT_EQ(lines[1]["remote"], "127.0.0.1");
  EXPECT_EQ(lines[1]["method"], "GET");
  EXPECT_EQ(lines[1]["path"], "/stackwell");
  EXPECT_EQ(lines[1]["status"], 200);
  EXPECT_EQ(lines[1]["bytes"], 23);
  EXPECT_TRUE(lines[1]["ms"].is_number());
  std::remove(path.c_str());
}

TEST(ApiServer, StopEndsServingEvenRightAfterBindAndWithAClientConnected) {
  for (int i = 0; i < 3; ++i) {  // the stop may land before the accept loop is up
    Served served;
    // Stop comes with no request in between. Served must still report that it ran, so a stop that
    // arrives early is neither lost nor left hanging.
    served.Stop();
    EXPECT_TRUE(served.ran());
  }
  // An idle kept-alive connection holds its thread for the keep-alive timeout at most.
  ServerOptions options;
  // The idle connection sends nothing, so Stop can be held up by this second at the most; the 3
  // seconds below leave slack.
  options.keepAliveTimeoutMs = 1000;
  Served served(options);
  ASSERT_TRUE(served.Client().Get("/stackwell"));  // serving for sure
  RawConnection idle(served.port());
  ASSERT_TRUE(idle.connected());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // accepted by now
  const auto start = Clock::now();
  served.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
  // Once stopped, the port no longer listens and connect is refused.
  EXPECT_FALSE(RawConnection(served.port()).connected());
}

TEST(ApiServer, ConfigFileIsReadAndCheckedMemberByMember) {
  const std::string path = ::testing::TempDir() + "stackwell_api_config.json";
  struct Case {
    const char* text;
    bool ok;
  };
  // The refused texts break one rule apiece: 70000 is above the highest port, 65535; /33 is longer
  // than an IPv4 address; "sixteen letters!" is 16 characters and passes where "too short" with 9
  // does not; the 17-digit secret is long enough but a number, not text.
  const Case cases[] = {
      {R"({"host":"0.0.0.0","port":9100,"rate_prompt":true,"threads":4})", true},
      {R"({"request_timeout_ms":3000,"keep_alive_timeout_ms":1000,"max_connections":50,"per_ip_connections":0,"connection_memory_bytes":32768})", true},
      {R"({"per_ip_connections":-1})", false},
      {R"({"max_connections":0})", false},
      {R"({"request_timeout_ms":0})", false},
      {R"({"connection_memory_bytes":1024})", false},
      {R"({})", true},
      {R"({"port":70000})", false},
      {R"({"port":"9004"})", false},
      {R"({"rate_prompt":1})", false},
      {R"({"threads":0})", false},
      {R"({"verify_workers":4})", true},
      {R"({"verify_workers":300})", false},
      {R"({"verify_workers":-1})", false},
      {R"({"host":""})", false},
      {R"([1,2])", false},
      {R"({"port":)", false},
      {R"({"trusted_proxies":["10.0.0.0/8","::1","fd00::/8"],"log_json":true,"db_timeout_ms":800})", true},
      {R"({"trusted_proxies":["10.0.0.0/33"]})", false},
      {R"({"trusted_proxies":"10.0.0.1"})", false},
      {R"({"challenge_secret":"sixteen letters!"})", true},
      {R"({"challenge_secret":"too short"})", false},
      {R"({"challenge_secret":12345678901234567})", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is loaded. Opening it truncates what the previous case wrote.
    std::ofstream(path) << k.text;
    ServerOptions options;
    std::string why;
    EXPECT_EQ(LoadServerConfig(path, options, why), k.ok) << why;
    if (!k.ok) {
      EXPECT_FALSE(why.empty());
      // 9004 is the port of untouched options. The case with port 70000 would show a half-applied
      // file here.
      EXPECT_EQ(options.port, 9004);  // nothing half-applied
    }
  }
  std::ofstream(path) << cases[0].text;
  ServerOptions options;
  std::string why;
  // The loop checks only acceptance, so the first case is loaded again to see that its values
  // arrive.
  ASSERT_TRUE(LoadServerConfig(path, options, why));
  EXPECT_EQ(options.host, "0.0.0.0");
  EXPECT_EQ(options.port, 9100);
  EXPECT_TRUE(options.ratePrompt);
  EXPECT_EQ(options.threads, 4);
  // A setting this server does not know stops the start, named, with what it likely meant.
  const struct {
    const char* text;
    const char* named;
  } unknown[] = {
      {R"({"prot": 1})", "unknown setting \"prot\" (did you mean \"port\"?)"},
      {R"({"port": 9004, "rate_promt": true})", "\"rate_promt\" (did you mean \"rate_prompt\"?)"},
      {R"({"colour": "red"})", "unknown setting \"colour\""},
  };
  for (const auto& k : unknown) {
    std::ofstream(path) << k.text;
    ServerOptions o;
    EXPECT_FALSE(LoadServerConfig(path, o, why)) << k.text;
    EXPECT_NE(why.find(k.named), std::string::npos) << why;
  }
  std::remove(path.c_str());
  // With the file gone, loading fails; it does not fall back to defaults.
  EXPECT_FALSE(LoadServerConfig(path, options, why));
}

// The real executable: command line, the port it reports, clean exit on each stop signal.
struct Child {
  // Stays -1 when the pipe or the fork failed, which is why the tests check for a positive pid
  // before using it. Whoever spawned the child closes `err`.
  pid_t pid = -1;
  int err = -1;  // its stderr
};

Child Spawn(std::vector<std::string> args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // These pointers lead into the strings of `args`, so the program name is inserted first: a
    // later insert could move the strings. execv needs the null pointer at the end.
    std::vector<char*> argv;
    args.insert(args.begin(), STACKWELL_API_EXE);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(STACKWELL_API_EXE, argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and output buffers that the fork
    // copied from the test process.
    _exit(127);
  }
  // While the parent held the write end too, reading would not see the end of the stream after the
  // child exits.
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

// The stderr line that carries `needle`, within `limit`.
std::string ReadLineWith(int fd, const std::string& needle, std::chrono::milliseconds limit) {
  // Collects and returns the text read so far, whether or not the needle came, so callers search
  // it again and can print it when it is missing. Short polls of 50 ms keep the deadline checked;
  // the end of the stream, when the child exits, stops it early.
  std::string all;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end && all.find(needle) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  return all;
}

int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < end) {
    // A death by signal becomes 128 plus its number, so a child killed by SIGTERM gives 143 and is
    // not taken for a clean exit with 0.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child past its time is killed and then waited for, so no process is left behind; -1 matches
  // none of the expected codes.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(ApiServerProgram, ServesItsCommandLineFlagAndStopsCleanlyOnEachSignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    Child child = Spawn({"--host", "127.0.0.1", "--port", "0", "--rate-prompt", "on"});
    ASSERT_GT(child.pid, 0);
    const std::string err = ReadLineWith(child.err, "/ (rate prompt", std::chrono::milliseconds(5000));
    const auto at = err.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << err;
    const int port = std::stoi(err.substr(at + 10));
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(3);
    auto res = c.Get("/stackwell");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"code":0,"data":true})");
    kill(child.pid, sig);
    EXPECT_EQ(WaitExit(child.pid, std::chrono::milliseconds(8000)), 0);
    close(child.err);
  }
}

TEST(ApiServerProgram, TellsItsVersionAndNamesAnUnknownSettingWhenRefusingToStart) {
  Child version = Spawn({"--version"});
  ASSERT_GT(version.pid, 0);
  EXPECT_EQ(WaitExit(version.pid, std::chrono::milliseconds(5000)), 0);
  close(version.err);

  const std::string path = ::testing::TempDir() + "stackwell_api_prot_" + std::to_string(getpid()) + ".json";
  std::ofstream(path) << R"({"prot": 9100})";
  Child child = Spawn({"--config", path});
  ASSERT_GT(child.pid, 0);
  const std::string err = ReadLineWith(child.err, "prot", std::chrono::milliseconds(5000));
  // The program gives 2 for settings or arguments it refuses, and 1 when the port is taken, as the
  // last test here shows.
  EXPECT_EQ(WaitExit(child.pid, std::chrono::milliseconds(5000)), 2);
  EXPECT_NE(err.find("unknown setting \"prot\""), std::string::npos) << err;
  close(child.err);
  std::remove(path.c_str());
}

// logrotate moves the file and sends SIGHUP: the server lives on and writes to a new file by
// the old name; the moved one keeps what came before.
TEST(ApiServerProgram, ReopensItsLogFileOnSighup) {
  const std::string log = ::testing::TempDir() + "stackwell_api_" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  std::remove((log + ".1").c_str());
  Child child = Spawn({"--port", "0", "--log-file", log});
  ASSERT_GT(child.pid, 0);
  int port = 0;
  // The log file may not exist yet, or lack the address, so it is read again every 50 ms for up to
  // about 5 seconds.
  for (int i = 0; i < 100 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const auto at = text.find("127.0.0.1:"); at != std::string::npos) port = std::stoi(text.substr(at + 10));
  }
  ASSERT_GT(port, 0);
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(3);
  ASSERT_TRUE(c.Get("/before"));
  // An open file keeps its identity through a rename, so the server goes on writing to the moved
  // file until the signal makes it open the old name afresh.
  ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
  kill(child.pid, SIGHUP);
  std::string fresh;
  for (int i = 0; i < 100 && fresh.find("/after") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The second request waits until the new file says "reopened"; sent earlier, it could still
    // land in the moved one. It may be sent more than once before its line is seen, so the check
    // looks for its presence and not a count.
    if (fresh.find("reopened") != std::string::npos) {
      ASSERT_TRUE(c.Get("/after"));
    }
    std::ifstream in(log);
    fresh.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(fresh.find("\"GET /after\" 404"), std::string::npos) << fresh;
  std::ifstream old(log + ".1");
  const std::string moved((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  EXPECT_NE(moved.find("/before"), std::string::npos) << moved;
  EXPECT_EQ(moved.find("/after"), std::string::npos) << moved;
  kill(child.pid, SIGTERM);
  EXPECT_EQ(WaitExit(child.pid, std::chrono::milliseconds(8000)), 0);
  close(child.err);
  std::remove(log.c_str());
  std::remove((log + ".1").c_str());
}

TEST(ApiServerProgram, RefusesBadArgumentsAndABusyPort) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--rate-prompt", "maybe"}, {"--port", "70000"}, {"--threads", "0"}, {"--config", "/nonexistent.json"}}) {
    Child child = Spawn(args);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(WaitExit(child.pid, std::chrono::milliseconds(5000)), 2) << args[0];
    close(child.err);
  }
  // A running server holds the port, so the child finds it in use.
  Served busy;
  Child child = Spawn({"--port", std::to_string(busy.port())});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(WaitExit(child.pid, std::chrono::milliseconds(5000)), 1);
  close(child.err);
}

}  // namespace
