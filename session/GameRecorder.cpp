/*
 * Builds one replay at a time: Begin clears the record and stores the seed, settings and start
 * times, OnFrame appends frame times as ticks, and each outermost Scope appends a command stamped
 * with the current frame index. Finish hands the result out, Abandon drops it. Once spoiled, a
 * game takes no more entries until the next Begin.
 */
#include "session/GameRecorder.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"

GameRecorder& GameRecorder::Get() {
  static GameRecorder recorder;
  return recorder;
}

void GameRecorder::Begin(uint64_t seed, const ReplaySettings& settings) {
  if (replaying_) return;
  if (!observing_) {
    observing_ = true;
    engine::Time::SetFrameObserver([](double seconds) { Get().OnFrame(seconds); });
  }
  replay_ = GameReplay{};
  replay_.seed = seed;
  replay_.settings = settings;
  replay_.startTime = engine::Time::timeBeforeFrame();
  replay_.startRealtime = engine::Time::realtimeBeforeFrame();
  replay_.runs.reserve(64);
  replay_.commands.reserve(4096);
  recording_ = true;
  spoiled_ = false;
  frame_ = 0;
  // Frame 0 goes in here because OnFrame increments before adding. The flags above must be set
  // first, or Spoil would ignore a bad frame.
  AddFrame(engine::Time::realDelta());
  // The first frame's scaled time must be its real time, as it is on the server.
  if (engine::Time::timeScale() != 1.f) Spoil("the game started under a paused clock");
}

void GameRecorder::OnFrame(double seconds) {
  if (!recording_) return;
  ++frame_;
  AddFrame(seconds);
}

void GameRecorder::AddFrame(double seconds) {
  if (spoiled_) return;
  const double ticks = std::nearbyint(seconds * GameReplay::kTicksPerSecond);
  // Accepts 0 to 60 whole ticks that divide back to exactly the same double; NaN fails the last
  // test.
  if (ticks < 0 || ticks > 60 || ticks / GameReplay::kTicksPerSecond != seconds) {
    Spoil("a frame of " + std::to_string(seconds) + " s is off the replay's clock");
    return;
  }
  if (frame_ >= ReplayLimits{}.maxFrames) {
    Spoil("the game is longer than a replay may be");
    return;
  }
  replay_.AddFrame(static_cast<uint32_t>(ticks));
}

void GameRecorder::Spoil(const std::string& why) {
  if (!recording_ || spoiled_) return;
  spoiled_ = true;
  engine::Log::Info("This game will not be reported: " + why);
}

std::optional<GameReplay> GameRecorder::Finish(int score) {
  if (!recording_) return std::nullopt;
  recording_ = false;
  // After a spoiled game last_ still holds the previous recorded one.
  if (spoiled_) return std::nullopt;
  replay_.score = score;
  last_ = std::move(replay_);
  replay_ = GameReplay{};
  return last_;
}

void GameRecorder::Abandon() {
  recording_ = false;
  replay_ = GameReplay{};
}

GameRecorder::Scope::Scope(ReplayCommand command) {
  GameRecorder& r = Get();
  // Depth is counted even when nothing is recorded, so the destructor's decrement balances.
  if (r.depth_++ == 0 && r.recording_ && !r.spoiled_) {
    if (r.replay_.commands.size() >= ReplayLimits{}.maxCommands) {
      r.Spoil("too many commands for a replay");
    } else {
      r.replay_.commands.push_back({r.frame_, command});
    }
  }
}

GameRecorder::Scope::~Scope() { --Get().depth_; }
