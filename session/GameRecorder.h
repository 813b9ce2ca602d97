#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "replay/GameReplay.h"

// Records the game in play as a replay: the frame times from the clock, the console commands as
// the controller receives them. One game at a time; the controller begins and ends it.
class GameRecorder {
 public:
  static GameRecorder& Get();

  // The game starts in the current frame.
  void Begin(uint64_t seed, const ReplaySettings& settings);
  // The game ended in game over with `score`: its replay, unless it could not be recorded.
  std::optional<GameReplay> Finish(int score);
  // The game ended otherwise (a reset, a restore): nothing to report.
  void Abandon();
  // Something the replay cannot hold happened (a frame off its clock, an option changed under
  // the game): the game plays on and is not reported.
  void Spoil(const std::string& why);
  bool recording() const { return recording_; }
  // The game in play, or the last one, cannot be reported any more.
  bool spoiled() const { return spoiled_; }
  // The frame of the game in play, counted from 0 at its start.
  uint32_t frame() const { return frame_; }
  // While a replay is being verified nothing is recorded or reported.
  void SetReplaying(bool on) { replaying_ = on; }
  // The last game that ended in game over and could be recorded (runner, tests, reporting).
  const std::optional<GameReplay>& last() const { return last_; }
  void ClearLast() { last_.reset(); }

  // Marks a console command for the replay while it runs; nested commands (one the controller
  // issues itself) are part of the outer one and are not recorded.
  class Scope {
   public:
    explicit Scope(ReplayCommand command);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 private:
  void OnFrame(double seconds);
  void AddFrame(double seconds);

  bool recording_ = false;
  bool replaying_ = false;
  bool spoiled_ = false;
  bool observing_ = false;
  int depth_ = 0;
  uint32_t frame_ = 0;
  GameReplay replay_;
  std::optional<GameReplay> last_;
};
