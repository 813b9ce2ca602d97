#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <vector>

#include "server/HttpServer.h"
#include "server/Leaderboard.h"
#include "server/Router.h"
#include "server/ServerLog.h"
#include "server/StoreWorkers.h"

// What the API server is told at start. It keeps no other state: every answer follows from these.
struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 9004;           // 0: any free port (see ApiServer::port())
  bool ratePrompt = false;   // the flag GET /stackwell answers
  int threads = 8;           // event-loop threads, each serving many connections
  int readTimeoutMs = 5000;  // a request that stalls this long mid-way is dropped
  int keepAliveTimeoutMs = 2000;  // an idle kept-alive connection is closed after this
  int requestTimeoutMs = 10000;   // a whole request must arrive within this (trickling clients)
  int maxConnections = 16384;     // open connections in all
  int perIpConnections = 64;      // open connections from one address; 0: no cap
  std::size_t maxHeaderBytes = 16 * 1024;  // request line and headers; beyond, or more lines: 431
  int maxHeaderLines = 100;
  int connectionMemoryBytes = 9 * 1024;  // each connection's buffer, headers included (see HttpLimits)
  std::size_t maxBodyBytes = 1024;  // request bodies of paths no route takes
  // The leaderboard's store: an SQLite file, or a PostgreSQL connection string; empty: no
  // leaderboard routes.
  std::string database;
  std::string corsOrigin = "*";  // see HttpLimits::corsOrigin
  LeaderboardLimits leaderboard;
  StoreTimeouts store;
  int storeThreads = 8;          // threads for the routes that wait on the store
  std::size_t storeQueue = 1024; // requests waiting for them; beyond, 503
  // Proxies (CIDR blocks) whose X-Forwarded-For names the client; none: every peer is a client.
  std::vector<std::string> trustedProxies;
  std::string logFile;   // empty: stderr; reopened on SIGHUP (ApiServer::ReopenLog)
  bool jsonLog = false;  // one JSON object a line
};

// Reads a JSON config file ({"host": "...", "port": 9004, "rate_prompt": true, "threads": 8,
// "request_timeout_ms": 10000, "keep_alive_timeout_ms": 2000, "max_connections": 16384,
// "per_ip_connections": 64, ...: README}); absent members keep their values. False, with the
// reason, for an unreadable file, a member of the wrong type or out of range, or one this server
// does not know (a mistyped name is named, with the one it was likely meant to be).
bool LoadServerConfig(const std::string& path, ServerOptions& options, std::string& why);
// Ranges every option must be in; false with the reason.
bool CheckServerOptions(const ServerOptions& options, std::string& why);

// The API server: GET /stackwell answers {"code":0,"data":<ratePrompt>}; any other path is 404
// and any other method on it 405, both with a JSON body. One access-log line per answered request.
class ApiServer {
 public:
  // Receives one access-log line (no newline); may be called from several threads at once.
  using LogSink = std::function<void(const std::string&)>;

  explicit ApiServer(ServerOptions options, LogSink accessLog = nullptr);  // null: the log of the options
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  // Opens the listening socket; false with the reason (the store or the log could not be
  // opened, or the port).
  bool Bind(std::string& why);
  // Opens the log file again by its name (after logrotate moved it); false with the reason.
  bool ReopenLog(std::string& why) { return log_.Reopen(why); }
  // Writes one line to the server's log.
  void Log(const std::string& line) { sink_(line); }
  int port() const { return port_; }
  // Serves until Stop(); false when serving could not start.
  bool Run();
  // From any thread: stops accepting, lets the requests in progress finish and returns once Run
  // has returned (at once if Run is not running).
  void Stop();

  static std::string AnswerBody(bool ratePrompt);
  // The API's routes; more are added here. The leaderboard's with one.
  // GET /healthz: the process serves. GET /readyz: the store answers with this server's schema
  // (through `workers`, off the event loops, when given).
  static Router Routes(const ServerOptions& options, Leaderboard* leaderboard = nullptr, StoreWorkers* workers = nullptr);

 private:
  ServerOptions options_;
  ServerLog log_;
  LogSink sink_;
  std::unique_ptr<StoreWorkers> workers_;
  std::unique_ptr<Leaderboard> leaderboard_;
  std::string storeError_;
  std::string logError_;
  std::unique_ptr<HttpServer> http_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inRun_ = false;
  bool stopRequested_ = false;
};
