/*
 * Plays a replay through the rules without a clock to wait for, to judge its claimed score or to
 * list how the score grew. Both entry points share Play, which feeds each frame's time step and
 * commands to a fresh game and fills the verdict. VerifyReplay then settles the verdict, while
 * ReplayScoreSteps keeps only what its callback gathered.
 */
#include "replay/ReplayVerifier.h"
#include <optional>

#include "replay/RulesOfReplay.h"
#include "rules/Game.h"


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
      // Called before the game-over test, so the frame that ends the game is reported too.
      frameEnded(frame, game);
      verdict.seconds += seconds;
      // Game over is expected only in the last frame: of 100 frames, an end at index 99 passes on,
      // while one at 98 stops here with a reason.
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
  // From Play, `ok` means only that the game ended. It is cleared here and set again once the
  // score matches the claim.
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
        // One step per frame at most, holding the score at the frame's end, however many Scored
        // events it had.
        steps.push_back({frame, game.score()});
        return;
      }
  });
  return steps;
}
