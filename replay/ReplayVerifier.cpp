#include "replay/ReplayVerifier.h"

#include <optional>

#include "rules/Game.h"

namespace {

// What each recorded console command is to the rules; nothing for those that play no part.
std::optional<rules::Command> RulesCommand(ReplayCommand command) {
  switch (command) {
    case ReplayCommand::LeftDown: return rules::Command::LeftDown;
    case ReplayCommand::LeftUp: return rules::Command::LeftUp;
    case ReplayCommand::RightDown: return rules::Command::RightDown;
    case ReplayCommand::RightUp: return rules::Command::RightUp;
    case ReplayCommand::DownDown: return rules::Command::DownDown;
    case ReplayCommand::DownUp: return rules::Command::DownUp;
    case ReplayCommand::UpDown: return rules::Command::UpDown;
    case ReplayCommand::Rotate: return rules::Command::Rotate;
    case ReplayCommand::PauseRestart: return rules::Command::PauseRestart;
    // A reset that had happened would have ended the game without a replay: this one waited
    // for an ad the game went on under, and the game ended first.
    case ReplayCommand::Reset: return std::nullopt;
    // The options button pauses a running game under the panel; the panel itself plays no part.
    case ReplayCommand::Options: return rules::Command::Options;
    case ReplayCommand::Resume: return rules::Command::Resume;
    case ReplayCommand::FocusLost: return rules::Command::FocusLost;
    case ReplayCommand::FocusGained: return rules::Command::FocusGained;
    case ReplayCommand::kCount: return std::nullopt;
  }
  return std::nullopt;
}

rules::Settings RulesSettings(const ReplaySettings& s) {
  rules::Settings settings;
  settings.startLevel = s.level;
  settings.speedLevel = s.levelSpeed;
  settings.autoLevelUp = s.autoLevelUp;
  settings.quickDown = s.quickDown;
  return settings;
}

}  // namespace

namespace {

// Plays the replay frame by frame, calling `frameEnded(frame, game)` after each; the verdict's
// `why` says when the game ended before the replay did, its `ok` whether it ended at all.
template <typename FrameEnded>
void Play(const GameReplay& replay, ReplayVerdict& verdict, FrameEnded&& frameEnded) {
  rules::Game game(replay.seed, RulesSettings(replay.settings));
  game.SetClocks(replay.startTime, replay.startRealtime);

  const uint64_t total = replay.FrameCount();
  std::size_t next = 0;
  uint64_t frame = 0;
  for (const GameReplay::Run& run : replay.runs) {
    const double seconds = static_cast<double>(run.ticks) / GameReplay::kTicksPerSecond;
    for (uint32_t i = 0; i < run.frames; ++i, ++frame) {
      game.BeginFrame(seconds);
      if (frame == 0) game.Start();
      for (; next < replay.commands.size() && replay.commands[next].frame == frame; ++next)
        if (auto command = RulesCommand(replay.commands[next].command)) game.Apply(*command);
      game.EndFrame();
      frameEnded(frame, game);
      verdict.seconds += seconds;
      if (game.state() == rules::State::Over && frame + 1 < total) {
        verdict.frames = frame + 1;
        verdict.score = game.score();
        verdict.well = game.WellRows();
        verdict.why = "the game ended at frame " + std::to_string(frame) + ", before the replay's last frame " +
                      std::to_string(total - 1);
        return;
      }
    }
  }
  verdict.frames = frame;
  verdict.score = game.score();
  verdict.well = game.WellRows();
  verdict.ok = game.state() == rules::State::Over;
}

}  // namespace

ReplayVerdict VerifyReplay(const GameReplay& replay) {
  ReplayVerdict verdict;
  Play(replay, verdict, [](uint64_t, const rules::Game&) {});
  if (!verdict.why.empty()) return verdict;
  const bool over = verdict.ok;
  verdict.ok = false;
  if (!over) {
    verdict.why = "the replayed game did not end in game over";
  } else if (verdict.score != replay.score) {
    verdict.why = "the replayed game scored " + std::to_string(verdict.score) + ", the replay claims " +
                  std::to_string(replay.score);
  } else {
    verdict.ok = true;
  }
  return verdict;
}

std::vector<ScoreStep> ReplayScoreSteps(const GameReplay& replay) {
  std::vector<ScoreStep> steps;
  ReplayVerdict verdict;
  Play(replay, verdict, [&steps](uint64_t frame, const rules::Game& game) {
    for (const rules::Event& e : game.events())
      if (e.kind == rules::Event::Kind::Scored) {
        steps.push_back({frame, game.score()});
        return;
      }
  });
  return steps;
}
