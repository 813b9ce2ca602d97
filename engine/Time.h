#pragma once
#include <cstdint>
#include <functional>

namespace engine {

struct DateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// The game's clocks. Scaled time stops when timeScale is 0; real time always runs.
// Advanced only by the frame loop (Engine::Frame), never read from the wall clock directly.
class Time {
 public:
  static double time() { return time_; }
  static float deltaTime() { return deltaTime_; }
  static float unscaledDeltaTime() { return unscaledDeltaTime_; }
  static double realtimeSinceStartup() { return realtime_; }
  static float timeScale() { return timeScale_; }
  static void timeScale(float value) { timeScale_ = value < 0.f ? 0.f : value; }
  static int64_t frameCount() { return frameCount_; }
  static int targetFrameRate() { return targetFrameRate_; }
  static void targetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Local date and time; tests and the replay runner inject their own.
  static DateTime Now();
  static void SetNowProvider(std::function<DateTime()> provider);

  // The current frame's real seconds exactly as the loop gave them.
  static double realDelta() { return realDelta_; }
  // The clocks as they stood before the current frame advanced them, and a way to set them:
  // timed waits compare against these sums, so a replayed game starts from the same ones.
  static double timeBeforeFrame() { return timeBefore_; }
  static double realtimeBeforeFrame() { return realtimeBefore_; }
  static void SetClocks(double time, double realtime) {
    time_ = time;
    realtime_ = realtime;
  }
  // Told every frame's real seconds as the frame starts (one observer; empty: none).
  static void SetFrameObserver(std::function<void(double)> observer);

  // One frame of the loop: real seconds since the last frame.
  static void Advance(double realDelta);
  static void Reset();

 private:
  static inline double time_ = 0.0;
  static inline double realtime_ = 0.0;
  static inline double realDelta_ = 0.0;
  static inline double timeBefore_ = 0.0;
  static inline double realtimeBefore_ = 0.0;
  static inline float deltaTime_ = 0.f;
  static inline float unscaledDeltaTime_ = 0.f;
  static inline float timeScale_ = 1.f;
  static inline int64_t frameCount_ = 0;
  static inline int targetFrameRate_ = 60;
};

}  // namespace engine
