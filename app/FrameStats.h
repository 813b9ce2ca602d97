#pragma once
#include <array>
#include <cstdint>
#include <string>

// Frame-to-frame times of the window loop, in 0.05 ms steps up to a quarter second (a histogram,
// so a frame never allocates), and the time spent showing frames. Written on request for the
// window tests and the performance notes.
class FrameStats {
 public:
  void Frame(double seconds);
  void Presented(double seconds);
  std::int64_t frames() const { return frames_; }
  // The smallest time that `fraction` of the frames did not exceed.
  double Percentile(double fraction) const;
  double Longest() const { return longest_; }
  // One line: "frames N presents P p50 X ms p99 Y ms longest Z ms present-longest W ms".
  std::string Summary() const;
  // The line, after the renderer's name.
  bool WriteTo(const std::string& path, const std::string& renderer) const;

 private:
  static constexpr double kStep = 0.00005;
  std::array<std::int64_t, 5000> buckets_{};
  std::int64_t frames_ = 0, presents_ = 0;
  double longest_ = 0, longestPresent_ = 0;
};
