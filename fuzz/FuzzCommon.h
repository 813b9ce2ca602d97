#pragma once
// Shared by the harnesses: the game's log is silenced (a rejected input logs a line, and
// millions of them would be the whole run), and a failed property stops the run with a message.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"

inline void QuietLog() {
  static const bool once = [] {
    engine::Log::Info("fuzzing: the log is off from here");  // installs the game's logger
    spdlog::default_logger_raw()->set_level(spdlog::level::off);
    return true;
  }();
  (void)once;
}

#define FUZZ_CHECK(cond)                                                   \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)
