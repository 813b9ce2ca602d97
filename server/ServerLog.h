#pragma once
#include <functional>
#include <shared_mutex>
#include <string>

// The server's one log: every line, access lines and events alike, as "<UTC time> <message>", or
// with `json` as one JSON object a line ({"time": ..., "msg": ...}; an access line brings its own
// fields). To stderr, or appended to a file that Reopen (SIGHUP, after logrotate moved it) opens
// again by name. One write per line, so lines from several threads never interleave.
class ServerLog {
 public:
  ServerLog() = default;
  ~ServerLog();
  ServerLog(const ServerLog&) = delete;
  ServerLog& operator=(const ServerLog&) = delete;

  // Empty path: stderr. False with the reason when the file cannot be opened for appending.
  bool Open(const std::string& path, bool json, std::string& why);
  // The same path again (a no-op on stderr); on failure the old file is kept.
  bool Reopen(std::string& why);
  void Write(const std::string& message);
  bool json() const { return json_; }
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& m) { Write(m); };
  }

  // "2027-01-03T05:41:40.123Z", now.
  static std::string Timestamp();

 private:
  std::string path_;
  bool json_ = false;
  std::shared_mutex mutex_;  // writers share it; Reopen swaps the descriptor under it alone
  int fd_ = 2;
};
