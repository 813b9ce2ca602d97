/*
 * Checks how log lines are captured and recorded. Each line is kept with its level as a prefix and
 * in the order logged, and a nested capture does not hide lines from the outer one. Recording is
 * state shared through static calls, so the second test clears it before and after use and
 * switches it off when done.
 */
#include "engine/Log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

TEST(LogTest, CaptureSeesLinesWithPrefixesInOrder) {
  LogCapture outer;
  Log::Info("score {} saved");  // braces are text, not a format
  {
    LogCapture inner;
    Log::Error("store damaged");
    // "score {} saved" was logged before this capture existed, so it must not show here.
    EXPECT_EQ(inner.Lines(), std::vector<std::string>{"error: store damaged"});
  }
  Log::Info("after");
  EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"info: score {} saved",
                                                     "error: store damaged", "info: after"}));
  EXPECT_TRUE(outer.Contains("damaged"));
  EXPECT_FALSE(outer.Contains("error: after"));
}

TEST(LogTest, RecordingKeepsTheFirstLinesAndCountsTheRest) {
  Log::SetRecording(false);
  Log::ClearRecorded();
  Log::Info("not recorded");
  EXPECT_TRUE(Log::Recorded().empty());

  // Keep ten thousand lines off the console; recording does not depend on the console level.
  const auto level = spdlog::default_logger()->level();
  spdlog::default_logger()->set_level(spdlog::level::off);
  Log::SetRecording(true);
  const std::size_t extra = 5;
  for (std::size_t i = 0; i < Log::RecordLimit + extra; ++i) {
    if (i % 2) Log::Error(std::to_string(i));
    else Log::Info(std::to_string(i));
  }
  Log::SetRecording(false);
  spdlog::default_logger()->set_level(level);

  const auto& lines = Log::Recorded();
  ASSERT_EQ(lines.size(), Log::RecordLimit);
  EXPECT_EQ(lines.front(), "info: 0");
  EXPECT_EQ(lines[1], "error: 1");
  // Even numbers go out as info and odd ones as errors, so expecting an error last holds only
  // while RecordLimit is even.
  EXPECT_EQ(lines.back(), "error: " + std::to_string(Log::RecordLimit - 1));
  EXPECT_EQ(Log::RecordedDropped(), extra);

  Log::ClearRecorded();
  EXPECT_TRUE(Log::Recorded().empty());
  EXPECT_EQ(Log::RecordedDropped(), 0u);
}

}  // namespace
}  // namespace engine
