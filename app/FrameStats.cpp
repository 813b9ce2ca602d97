/*
 * Counts frame times in fixed-width buckets and keeps the longest times apart, so percentiles come
 * from the counts and the summary line from both.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/RegularFile.h"

void FrameStats::Frame(double seconds) {
  // A frame of 16.67 ms falls in bucket 333; a time past the last bucket is counted in that last
  // one.
  const auto i = std::size_t(std::clamp(seconds / kStep, 0.0, double(buckets_.size() - 1)));
  ++buckets_[i];
  ++frames_;
  longest_ = std::max(longest_, seconds);
}

void FrameStats::Presented(double seconds) {
  ++presents_;
  longestPresent_ = std::max(longestPresent_, seconds);
}

double FrameStats::Percentile(double fraction) const {
  // Rounds the rank up: 10 frames at 0.99 give 9.9, so all 10 must be counted.
  const auto want = std::int64_t(double(frames_) * fraction + 0.999999);
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < buckets_.size(); ++i) {
    seen += buckets_[i];
    if (seen >= want && seen > 0) return double(i + 1) * kStep;
  }
  // With no frames the loop finds nothing, and longest_ is still 0.
  return longest_;
}

std::string FrameStats::Summary() const {
  char line[200];
  std::snprintf(line, sizeof line, "frames %lld presents %lld p50 %.2f ms p99 %.2f ms longest %.2f ms present-longest %.2f ms",
                static_cast<long long>(frames_), static_cast<long long>(presents_), Percentile(0.5) * 1e3,
                Percentile(0.99) * 1e3, longest_ * 1e3, longestPresent_ * 1e3);
  return line;
}

bool FrameStats::WriteTo(const std::string& path, const std::string& renderer) const {
  std::string why;
  return engine::WriteWholeFile(
      path, "renderer " + (renderer.empty() ? std::string("?") : renderer) + " " + Summary() + "\n", why);
}
