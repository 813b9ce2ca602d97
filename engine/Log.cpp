#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#ifdef __EMSCRIPTEN__
#include <cstdio>
#else
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#endif

namespace engine {
namespace {

struct Sinks {
  std::mutex mutex;
  bool recording = false;
  std::vector<std::string> recorded;
  std::size_t dropped = 0;
  std::vector<LogCapture*> captures;
};

// Built on first use, so code that logs during static initialisation finds it ready.
Sinks& State() {
  static Sinks sinks;
  return sinks;
}

// True while anything records or captures, so plain logging skips the lock and the copy.
std::atomic<bool> g_listening{false};

void UpdateListening(const Sinks& s) {
  g_listening.store(s.recording || !s.captures.empty(), std::memory_order_release);
}

#ifdef __EMSCRIPTEN__
// The page's console is the sink (stderr reaches it line by line, and it keeps the time):
// a plain line each, without spdlog's formatter, which a phone would download for nothing.
enum class Level { Info, Error };
void Print(Level level, std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", level == Level::Error ? "error" : "info", static_cast<int>(text.size()),
               text.data());
}
constexpr Level kInfo = Level::Info, kError = Level::Error;
#else
spdlog::logger& Logger() {
  static const bool ready = [] {
    auto logger = std::make_shared<spdlog::logger>(
        "stackwell", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    logger->set_pattern("[%T.%e] %^%l%$: %v");
    logger->flush_on(spdlog::level::err);
    // A level the program chose before the first line stays (the API server: off).
    logger->set_level(spdlog::get_level());
    spdlog::set_default_logger(std::move(logger));
    return true;
  }();
  (void)ready;
  // Follow the default logger, so a program that installs its own still gets our lines.
  return *spdlog::default_logger_raw();
}

void Print(spdlog::level::level_enum level, std::string_view text) {
  // The string_view overload prints the text as it stands: braces in it are not a format.
  Logger().log(level, spdlog::string_view_t(text.data(), text.size()));
}

constexpr spdlog::level::level_enum kInfo = spdlog::level::info, kError = spdlog::level::err;
#endif

}  // namespace

void Log::Info(std::string_view text) {
  Print(kInfo, text);
  if (g_listening.load(std::memory_order_acquire)) Deliver("info: ", text);
}

void Log::Error(std::string_view text) {
  Print(kError, text);
  if (g_listening.load(std::memory_order_acquire)) Deliver("error: ", text);
}

// The flag was read without the lock, so the listeners are looked at again here under it. Captures
// get copies first because recording may move the line away.
void Log::Deliver(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size());
  line.append(prefix).append(text);
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  for (LogCapture* capture : s.captures) capture->lines_.push_back(line);
  if (s.recording) {
    if (s.recorded.size() < RecordLimit)
      s.recorded.push_back(std::move(line));
    else
      ++s.dropped;
  }
}

void Log::SetRecording(bool on) {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  s.recording = on;
  UpdateListening(s);
}

bool Log::Recording() {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  return s.recording;
}

const std::vector<std::string>& Log::Recorded() { return State().recorded; }

std::size_t Log::RecordedDropped() {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  return s.dropped;
}

void Log::ClearRecorded() {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  s.recorded.clear();
  // Clearing alone would keep the capacity of a long recording.
  s.recorded.shrink_to_fit();
  s.dropped = 0;
}

LogCapture::LogCapture() {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
  UpdateListening(s);
}

LogCapture::~LogCapture() {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  // Removed by address, so captures need not end in the reverse order of their creation.
  std::erase(s.captures, this);
  UpdateListening(s);
}

bool LogCapture::Contains(std::string_view needle) const {
  return std::any_of(lines_.begin(), lines_.end(), [needle](const std::string& line) {
    return line.find(needle) != std::string::npos;
  });
}

}  // namespace engine
