#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The game's log. Lines go to stderr through spdlog's default logger; the same lines, prefixed
// "info: " / "error: ", can be recorded for the replay runner and captured by tests. Recording
// and capture see every line whatever spdlog's level is.
struct Log {
  static void Info(std::string_view text);
  static void Error(std::string_view text);

  // Off by default. Keeps the first RecordLimit lines of the run and counts the rest.
  static constexpr std::size_t RecordLimit = 10000;
  static void SetRecording(bool on);
  static bool Recording();
  // Read it when nothing is logging (the runner dumps it at the end of the run).
  static const std::vector<std::string>& Recorded();
  static std::size_t RecordedDropped();
  static void ClearRecorded();

 private:
  static void Deliver(std::string_view prefix, std::string_view text);
};

// For tests: while alive, collects every line logged through Log. Captures may nest; each one
// sees the lines logged during its own lifetime.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view needle) const;
  void Clear() { lines_.clear(); }

 private:
  friend struct Log;
  std::vector<std::string> lines_;
};

}  // namespace engine
