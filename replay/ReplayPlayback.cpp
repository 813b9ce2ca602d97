/*
 * Replays a recorded game at the watcher's pace. Advance adds the watcher's time, times the speed,
 * to a balance and spends it on whole frames through PlayFrame, keeping the remainder for the next
 * call. The run and command cursors only move forward, so commands must be in frame order.
 */
#include "replay/ReplayPlayback.h"

#include <iterator>

#include "replay/RulesOfReplay.h"

ReplayPlayback::ReplayPlayback(GameReplay replay) : replay_(std::move(replay)) {
  game_ = std::make_unique<rules::Game>(replay_.seed, RulesSettings(replay_.settings));
  game_->SetClocks(replay_.startTime, replay_.startRealtime);
  total_ = replay_.FrameCount();
}

void ReplayPlayback::Faster() { speedIndex_ = (speedIndex_ + 1) % static_cast<int>(std::size(kSpeeds)); }

void ReplayPlayback::PlayFrame() {
  const GameReplay::Run& run = replay_.runs[run_];
  game_->BeginFrame(static_cast<double>(run.ticks) / GameReplay::kTicksPerSecond);
  if (frame_ == 0) game_->Start();
  for (; nextCommand_ < replay_.commands.size() && replay_.commands[nextCommand_].frame == frame_; ++nextCommand_)
    if (auto command = RulesCommand(replay_.commands[nextCommand_].command)) game_->Apply(*command);
  game_->EndFrame();
  ++frame_;
  if (++inRun_ == run.frames) ++run_, inRun_ = 0;
}

uint64_t ReplayPlayback::Advance(double seconds, const FramePlayed& played) {
  if (paused_ || Finished()) return 0;
  // At speed 2, 1/60 s of watching adds 1/30 s, enough for two frames of 4 ticks.
  owed_ += seconds * speed();
  uint64_t count = 0;
  while (!Finished()) {
    while (run_ < replay_.runs.size() && replay_.runs[run_].frames == 0) ++run_;
    if (run_ >= replay_.runs.size()) break;
    const double step = static_cast<double>(replay_.runs[run_].ticks) / GameReplay::kTicksPerSecond;
    // A frame is shown once the watcher's time has reached it (a frame of no time at once).
    if (step > owed_ + 1e-9) break;
    // Paid before playing, because PlayFrame may move run_ on to a run with another step.
    owed_ -= step;
    PlayFrame();
    ++count;
    if (played) played(frame_ - 1, *game_);
  }
  if (Finished()) owed_ = 0.0;
  return count;
}
