#include "replay/ReplayCost.h"

#include <cstdint>

namespace {

bool IsMove(ReplayCommand c) {
  switch (c) {
    case ReplayCommand::LeftDown:
    case ReplayCommand::RightDown:
    case ReplayCommand::DownDown:
    case ReplayCommand::UpDown:
    case ReplayCommand::Rotate: return true;
    default: return false;
  }
}

std::string Minutes(uint64_t ticks) {
  return std::to_string(ticks / GameReplay::kTicksPerSecond / 60) + " min " +
         std::to_string(ticks / GameReplay::kTicksPerSecond % 60) + " s";
}

// Whether the game is paused after `c`, as the game's commands change it: a game starts in play
// and only these pause or resume it (the focus lost pauses a game in play, as the options do).
bool PausedAfter(ReplayCommand c, bool paused) {
  switch (c) {
    case ReplayCommand::PauseRestart: return !paused;
    case ReplayCommand::Options:
    case ReplayCommand::FocusLost: return true;
    case ReplayCommand::Resume: return false;
    default: return paused;
  }
}

}  // namespace

bool CheckReplayCost(const GameReplay& replay, const ReplayCostLimits& limits, std::string& why) {
  const auto maxIdle = static_cast<uint64_t>(limits.maxSecondsWithoutMove * GameReplay::kTicksPerSecond);
  const auto idle = [&](uint64_t from, uint64_t to) {
    why = "no move for " + Minutes(to - from) + " from " + Minutes(from) + " of play: longer than " + Minutes(maxIdle) +
          ", which no real game needs";
    return false;
  };
  // One walk over the runs and the commands (both in frame order), never over the frames:
  // `ticks` is the game time before the run, so commands at one instant share `at`.
  std::size_t next = 0, atOnce = 0;
  uint64_t frame = 0, ticks = 0, lastMove = 0, instant = UINT64_MAX;
  bool paused = false;
  for (const GameReplay::Run& run : replay.runs) {
    const uint64_t end = frame + run.frames;
    for (; next < replay.commands.size() && replay.commands[next].frame < end; ++next) {
      const GameReplay::Command& c = replay.commands[next];
      const uint64_t at = ticks + (c.frame - frame) * run.ticks;
      atOnce = at == instant ? atOnce + 1 : 1;
      instant = at;
      if (atOnce > limits.maxCommandsAtOnce) {
        why = "more than " + std::to_string(limits.maxCommandsAtOnce) + " commands at once (frame " +
              std::to_string(c.frame) + "): faster than any hand";
        return false;
      }
      paused = PausedAfter(c.command, paused);
      // A press on a paused game moves nothing.
      if (!IsMove(c.command) || paused) continue;
      if (at - lastMove > maxIdle) return idle(lastMove, at);
      lastMove = at;
    }
    ticks += uint64_t{run.frames} * run.ticks;
    frame = end;
  }
  if (ticks - lastMove > maxIdle) return idle(lastMove, ticks);
  return true;
}
