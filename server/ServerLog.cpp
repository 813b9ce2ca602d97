/*
 * Writes log lines to stderr until a file is opened, then appends them to that file. Write builds
 * the whole line first and holds the lock shared while it goes out. Open and Reopen open the new
 * descriptor first and take the lock alone just to swap it, so no descriptor is closed under a
 * writer, and a failed open leaves the current one in use.
 */
#include "server/ServerLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

int OpenForAppend(const std::string& path) { return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640); }

}  // namespace

ServerLog::~ServerLog() {
  // Descriptors up to 2 are the process's standard streams, stderr among them, and stay open.
  if (fd_ > 2) close(fd_);
}

std::string ServerLog::Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03d}Z", fmt::gmtime(std::chrono::system_clock::to_time_t(now)),
                     static_cast<int>(ms));
}

bool ServerLog::Open(const std::string& path, bool json, std::string& why) {
  json_ = json;
  path_ = path;
  if (path.empty()) return true;
  const int fd = OpenForAppend(path);
  if (fd < 0) {
    why = "cannot open the log file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::unique_lock lock(mutex_);
  if (fd_ > 2) close(fd_);
  fd_ = fd;
  return true;
}

bool ServerLog::Reopen(std::string& why) {
  if (path_.empty()) return true;
  const int fd = OpenForAppend(path_);
  if (fd < 0) {
    why = "cannot reopen the log file " + path_ + ": " + std::strerror(errno) + " (still writing to the old one)";
    return false;
  }
  std::unique_lock lock(mutex_);
  if (fd_ > 2) close(fd_);
  fd_ = fd;
  return true;
}

void ServerLog::Write(const std::string& message) {
  thread_local std::string line;
  if (!json_) {
    line = Timestamp();
    line += ' ';
    line += message;
  } else if (!message.empty() && message.front() == '{') {  // an access line's own fields
    line = "{\"time\":\"" + Timestamp() + "\",";
    // Copies from index 1, past the message's own brace: {"a":1} becomes {"time":"...","a":1}.
    line.append(message, 1, std::string::npos);
  } else {
    // Bytes that are not UTF-8 are replaced; with the default handler dump would throw on them.
    line = nlohmann::json{{"time", Timestamp()}, {"msg", message}}.dump(-1, ' ', false,
                                                                        nlohmann::json::error_handler_t::replace);
  }
  line += '\n';
  std::shared_lock lock(mutex_);
  std::size_t done = 0;
  // write may take just a part of the line; the loop goes on from the first byte not yet taken.
  while (done < line.size()) {
    const ssize_t n = write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed or full log must not stop serving
    done += static_cast<std::size_t>(n);
  }
}
