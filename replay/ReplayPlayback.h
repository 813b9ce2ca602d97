#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "replay/GameReplay.h"
#include "rules/Game.h"

// A kept game played again for watching, through the rules, frame by frame as it was played:
// each replay frame takes its own time step and its own commands, so the game ends exactly as it
// ended (well, score, next piece). The watcher's clock drives it: Advance(seconds) runs the
// frames whose time has come at the chosen speed; a pause stops it. A view draws game() and
// turns each frame's events into cells, digits, sounds and blinks.
class ReplayPlayback {
 public:
  static constexpr int kSpeeds[] = {1, 2, 4, 8};
  // Called after each replayed frame with its index (the view reads game().events()).
  using FramePlayed = std::function<void(uint64_t frame, const rules::Game& game)>;

  explicit ReplayPlayback(GameReplay replay);

  // Plays the frames due within `seconds` of the watcher's time (times the speed). Returns the
  // frames played. Nothing while paused or once finished.
  uint64_t Advance(double seconds, const FramePlayed& played = nullptr);
  void Pause() { paused_ = true; }
  void GoOn() { paused_ = false; }
  bool paused() const { return paused_; }
  // x1, x2, x4, x8, then x1 again.
  void Faster();
  int speed() const { return kSpeeds[speedIndex_]; }

  // Every frame played, or the game over (a kept game ends in its last frame).
  bool Finished() const { return frame_ >= total_ || game_->state() == rules::State::Over; }
  uint64_t frame() const { return frame_; }
  uint64_t frames() const { return total_; }
  const rules::Game& game() const { return *game_; }
  const GameReplay& replay() const { return replay_; }

 private:
  void PlayFrame();
  GameReplay replay_;
  std::unique_ptr<rules::Game> game_;
  uint64_t total_ = 0;
  uint64_t frame_ = 0;
  std::size_t run_ = 0;         // the run the next frame is in
  uint32_t inRun_ = 0;          // frames of that run already played
  std::size_t nextCommand_ = 0;
  double owed_ = 0.0;           // watcher's time not yet spent on a frame
  bool paused_ = false;
  int speedIndex_ = 0;
};
