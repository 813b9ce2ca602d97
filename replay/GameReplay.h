#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A finished game as the server replays it: the seed of the game's own generator, the options
// the game started with, every frame's time step and the console commands by frame, from the
// frame the game started in to the frame it ended in.
//
// Binary, little-endian, then Base64 for JSON:
//   "SWR" version(u8) seed(u64) start clocks (two IEEE doubles as u64) level speed autoLevelUp quickDown gesture score (varints)
//   runs: count, then (frames, ticks) pairs: that many frames of ticks/240 s each
//   commands: count, then (frames since the previous command, command u8, value varint)
// 1/240 s ticks hold the 60, 120 and 240 Hz frame times exactly, and a fixed 1/60 s game is a
// single run, so ten minutes take a few bytes of frame times.
enum class ReplayCommand : uint8_t {
  LeftDown = 0,
  LeftUp,
  RightDown,
  RightUp,
  DownDown,
  DownUp,
  UpDown,
  Rotate,
  PauseRestart,
  Reset,
  Options,  // the options button: a running game pauses under the panel
  Resume,   // the panel confirmed over a game that goes on
  FocusLost,
  FocusGained,
  kCount
};

struct ReplaySettings {
  int level = 0;
  int levelSpeed = 1;
  int autoLevelUp = 0;
  int quickDown = 0;
  int gesture = 0;
};

struct GameReplay {
  static constexpr uint8_t kVersion = 1;
  static constexpr int kTicksPerSecond = 240;

  struct Run {
    uint32_t frames = 0;
    uint32_t ticks = 0;
  };
  struct Command {
    uint32_t frame = 0;  // frame index from the game's first frame (0)
    ReplayCommand command = ReplayCommand::LeftDown;
  };

  uint8_t version = kVersion;
  uint64_t seed = 0;
  // The game clocks (scaled and real seconds) before the first frame: timed waits end on sums
  // of frame times, so the same sums need the same start.
  double startTime = 0.0;
  double startRealtime = 0.0;
  ReplaySettings settings;
  int score = 0;  // what the game ended with, as claimed
  std::vector<Run> runs;
  std::vector<Command> commands;

  uint64_t FrameCount() const;
  double Seconds() const;  // game time the frames add up to
  void AddFrame(uint32_t ticks);
};

// What a replay may be, so a hostile one costs little to refuse.
struct ReplayLimits {
  std::size_t maxBytes = 64 * 1024;       // the binary form
  uint64_t maxFrames = 60ull * 60 * 120;  // two hours at 60 frames a second
  uint32_t maxTicksPerFrame = 60;         // a frame is at most 1/4 s, as the loops cap it
  std::size_t maxCommands = 200000;
};

std::string EncodeReplay(const GameReplay& replay);
// Nothing with the reason for a malformed, too long or other-version replay.
std::optional<GameReplay> DecodeReplay(std::string_view bytes, const ReplayLimits& limits, std::string& why);

std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);
