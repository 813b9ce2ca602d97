#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// What the API server is told at start. It keeps no other state: every answer follows from these.
struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 9004;           // 0: any free port (see ApiServer::port())
  bool ratePrompt = false;   // the flag GET /stackwell answers
  int threads = 8;           // requests served at once
  int maxQueued = 64;        // accepted connections waiting for a thread; beyond, accepting pauses
  int readTimeoutMs = 5000;  // per read of a request (a client that stalls is dropped)
  int writeTimeoutMs = 5000;
  int keepAliveTimeoutMs = 2000;  // an idle kept-alive connection holds a thread this long at most
  std::size_t maxBodyBytes = 1024;  // request bodies (nothing it serves takes one)
};

// Reads a JSON config file ({"host": "...", "port": 9004, "rate_prompt": true, "threads": 8});
// absent members keep their values. False, with the reason, for an unreadable file or a member of
// the wrong type or out of range.
bool LoadServerConfig(const std::string& path, ServerOptions& options, std::string& why);
// Ranges every option must be in; false with the reason.
bool CheckServerOptions(const ServerOptions& options, std::string& why);

// The API server: GET /stackwell answers {"code":0,"data":<ratePrompt>}; any other path is 404
// and any other method on it 405, both with a JSON body. One access-log line per request.
class ApiServer {
 public:
  // Receives one access-log line (no newline); may be called from several threads at once.
  using LogSink = std::function<void(const std::string&)>;

  explicit ApiServer(ServerOptions options, LogSink accessLog = nullptr);  // null: stdout
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  // Opens the listening socket; false with the reason.
  bool Bind(std::string& why);
  int port() const { return port_; }
  // Serves until Stop(); false when serving could not start.
  bool Run();
  // From any thread: stops accepting, lets the requests in progress finish and returns once Run
  // has returned (at once if Run is not running).
  void Stop();

  static std::string AnswerBody(bool ratePrompt);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  ServerOptions options_;
  int port_ = 0;
  std::atomic<bool> inRun_{false};
  std::atomic<bool> stopRequested_{false};
};
