// A kept game watched through the rules: whatever the watcher does with pause and speed, the
// game ends as it ended (the recorded games of the corpus), and the controls do what they say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/ReplayPlayback.h"
#include "replay/ReplayVerifier.h"
#include "support/Corpus.h"

namespace {

std::vector<GameReplay> VerifiedCorpusGames() {
  std::vector<GameReplay> games;
  for (RecordedGame& g : ReadCorpus(STACKWELL_CORPUS))
    if (g.replay && g.ok) games.push_back(std::move(*g.replay));
  return games;
}

TEST(Playback, AWatchedGameEndsAsItWasPlayedWhateverTheControls) {
  const std::vector<GameReplay> games = VerifiedCorpusGames();
  ASSERT_GE(games.size(), 100u);
  for (std::size_t i = 0; i < games.size(); ++i) {
    const GameReplay& replay = games[i];
    const ReplayVerdict verdict = VerifyReplay(replay);
    ReplayPlayback watch(replay);
    // The watcher's frames of 1/60 s, with a pause now and then and the speed stepped up.
    uint64_t shown = 0, steps = 0;
    for (int frame = 0; !watch.Finished() && frame < 60 * 60 * 240; ++frame) {
      if (frame % 97 == 13 + static_cast<int>(i % 5)) watch.Faster();
      if (frame % 211 == 50) watch.Pause();
      if (frame % 211 == 60) watch.GoOn();
      shown += watch.Advance(1.0 / 60.0, [&steps](uint64_t, const rules::Game&) { ++steps; });
    }
    ASSERT_TRUE(watch.Finished()) << i;
    EXPECT_EQ(shown, verdict.frames) << i;
    EXPECT_EQ(steps, verdict.frames) << i;
    EXPECT_EQ(watch.frame(), verdict.frames) << i;
    EXPECT_EQ(watch.game().state(), rules::State::Over) << i;
    EXPECT_EQ(watch.game().score(), verdict.score) << i;
    EXPECT_EQ(watch.game().WellRows(), verdict.well) << i;
  }
}

TEST(Playback, PauseHoldsSpeedMultipliesAndTheEndStays) {
  const std::vector<GameReplay> games = VerifiedCorpusGames();
  ASSERT_FALSE(games.empty());
  // A game of 60 Hz frames all through, so a watcher's frame is one of its frames at x1.
  const GameReplay* fixed = nullptr;
  for (const GameReplay& g : games)
    if (g.runs.size() == 1 && g.runs[0].ticks == 4 && g.FrameCount() > 200) fixed = &g;
  ASSERT_TRUE(fixed);
  ReplayPlayback watch(*fixed);
  EXPECT_EQ(watch.speed(), 1);
  EXPECT_EQ(watch.Advance(1.0 / 60.0), 1u);
  watch.Pause();
  EXPECT_TRUE(watch.paused());
  EXPECT_EQ(watch.Advance(10.0), 0u);
  EXPECT_EQ(watch.frame(), 1u);
  watch.GoOn();
  const int expected[] = {2, 4, 8, 1};
  for (int speed : expected) {
    watch.Faster();
    EXPECT_EQ(watch.speed(), speed);
    EXPECT_EQ(watch.Advance(1.0 / 60.0), static_cast<uint64_t>(speed));
  }
  while (!watch.Finished()) watch.Advance(1.0);
  const int score = watch.game().score();
  EXPECT_EQ(watch.Advance(1.0), 0u);  // the end shows the final score, and stays
  EXPECT_EQ(watch.game().score(), score);
  EXPECT_EQ(score, fixed->score);
}

}  // namespace
