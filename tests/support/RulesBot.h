/*
 * Produces a replay without a scene, by running the rules and writing down each command as it is
 * applied. A frame begins, takes the bot's commands, ends, and is then added to the replay with
 * the same 4 ticks the rules were given.
 */
#pragma once
#include <cstdint>

#include "replay/GameReplay.h"
#include "rules/Game.h"

// A whole game played by a simple bot straight on the rules, recorded as the game records one:
// each new piece is dropped softly `shift` columns aside of the last one's.
inline GameReplay BotReplay(uint64_t seed, const ReplaySettings& settings, int shift) {
  GameReplay replay;
  replay.seed = seed;
  replay.settings = settings;
  rules::Settings rules{settings.level, settings.levelSpeed, settings.autoLevelUp, settings.quickDown};
  rules::Game game(seed, rules);
  game.SetClocks(0, 0);
  int pieces = 0, pending = 0;
  bool spawned = false, dropping = false;
  // Recording and applying go together, so the replay holds exactly what the game was told.
  auto press = [&](uint32_t frame, ReplayCommand command, rules::Command rule) {
    replay.commands.push_back({frame, command});
    game.Apply(rule);
  };
  for (uint32_t frame = 0; frame < 60 * 60 * 20 && game.state() != rules::State::Over; ++frame) {
    game.BeginFrame(4.0 / GameReplay::kTicksPerSecond);
    if (frame == 0) game.Start();
    if (spawned) {
      spawned = false;
      ++pieces;
      // From -4 to 4 columns: with shift 2, piece 1 gets 2 - 4 = -2, two steps left. A shift of 0
      // would divide by zero in the turn check below.
      pending = (pieces * shift) % 9 - 4;
      // Lets go of the key still held from the last piece, or the new one would fall fast before
      // it is in place.
      if (dropping) press(frame, ReplayCommand::DownUp, rules::Command::DownUp);
      dropping = false;
      if (pieces % shift == 0) press(frame, ReplayCommand::Rotate, rules::Command::Rotate);
    } else if (frame % 2 == 0 && pending < 0) {
      press(frame, ReplayCommand::LeftDown, rules::Command::LeftDown);
      press(frame, ReplayCommand::LeftUp, rules::Command::LeftUp);
      ++pending;
    } else if (frame % 2 == 0 && pending > 0) {
      press(frame, ReplayCommand::RightDown, rules::Command::RightDown);
      press(frame, ReplayCommand::RightUp, rules::Command::RightUp);
      --pending;
    } else if (frame % 2 == 0 && !dropping && pieces > 0) {
      press(frame, ReplayCommand::DownDown, rules::Command::DownDown);
      dropping = true;
    }
    game.EndFrame();
    for (const rules::Event& e : game.events()) spawned |= e.kind == rules::Event::Kind::Spawned;
    replay.AddFrame(4);
  }
  replay.score = game.score();
  return replay;
}

