// Games recorded with the scene (tests/corpus/RecordCorpus.cpp) replayed through the rules: each
// ends as it ended then, with the same verdict, score, frames and final well.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "replay/ReplayVerifier.h"
#include "rules/Game.h"
#include "support/Corpus.h"

namespace {

// The corpus's games that decode; a line that does not is a failure of its own.
std::vector<RecordedGame> DecodedCorpus() {
  std::vector<RecordedGame> games = ReadCorpus(STACKWELL_CORPUS);
  std::erase_if(games, [](const RecordedGame& g) {
    if (!g.replay) ADD_FAILURE() << "corpus line " << g.line << " does not decode: " << g.why;
    return !g.replay;
  });
  return games;
}

TEST(Corpus, EveryRecordedGameEndsAsItDidInTheScene) {
  const std::vector<RecordedGame> games = DecodedCorpus();
  ASSERT_GE(games.size(), 200u);
  int verified = 0;
  for (const RecordedGame& g : games) {
    const ReplayVerdict v = VerifyReplay(*g.replay);
    EXPECT_EQ(v.ok, g.ok) << "line " << g.line << ": " << v.why;
    EXPECT_EQ(v.score, g.score) << "line " << g.line;
    EXPECT_EQ(v.frames, g.frames) << "line " << g.line;
    EXPECT_EQ(WellText(v.well), g.well) << "line " << g.line;
    verified += v.ok;
  }
  EXPECT_GE(verified, 200);
}

// The verifier holds nothing of its own: games verified on several threads at once end as they
// do one at a time.
TEST(Corpus, GamesVerifiedOnSeveralThreadsAtOnceEndTheSame) {
  const std::vector<RecordedGame> games = DecodedCorpus();
  ASSERT_FALSE(games.empty());
  constexpr int kThreads = 6;
  std::vector<std::vector<ReplayVerdict>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts at its own place in the corpus, so different games run side by side.
      for (size_t i = 0; i < games.size(); ++i)
        results[static_cast<size_t>(t)].push_back(VerifyReplay(*games[(i + static_cast<size_t>(t) * 37) % games.size()].replay));
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (size_t i = 0; i < games.size(); ++i) {
      const RecordedGame& g = games[(i + static_cast<size_t>(t) * 37) % games.size()];
      const ReplayVerdict& v = results[static_cast<size_t>(t)][i];
      ASSERT_EQ(v.ok, g.ok) << "thread " << t << ", line " << g.line;
      ASSERT_EQ(v.score, g.score) << "thread " << t << ", line " << g.line;
      ASSERT_EQ(v.frames, g.frames) << "thread " << t << ", line " << g.line;
      ASSERT_EQ(WellText(v.well), g.well) << "thread " << t << ", line " << g.line;
    }
}

}  // namespace

namespace {

// What the corpus holds, so a narrower one cannot pass for it: level rises, clears of one to
// three rows, pauses of each kind, both drops, pre-filled rows, fast speeds, 120 and 240 Hz and
// uneven frames.
TEST(Corpus, HoldsEveryKindOfPlay) {
  std::map<std::string, int> seen;
  for (const RecordedGame& g : DecodedCorpus()) {
    const GameReplay& r = *g.replay;
    rules::Settings s;
    s.startLevel = r.settings.level;
    s.speedLevel = r.settings.levelSpeed;
    s.autoLevelUp = r.settings.autoLevelUp;
    s.quickDown = r.settings.quickDown;
    if (s.startLevel > 0) ++seen["pre-filled rows"];
    if (s.speedLevel >= 13) ++seen["speed 13 and up"];
    for (const GameReplay::Run& run : r.runs) {
      if (run.ticks == 2) ++seen["120 Hz frames"];
      if (run.ticks == 1) ++seen["240 Hz frames"];
      if (run.ticks != 1 && run.ticks != 2 && run.ticks != 4) ++seen["uneven frames"];
    }
    for (const GameReplay::Command& c : r.commands) {
      if (c.command == ReplayCommand::FocusLost) ++seen["focus lost"];
      if (c.command == ReplayCommand::Options) ++seen["options panel"];
      if (c.command == ReplayCommand::Resume) ++seen["resumed from the panel"];
    }
    rules::Game game(r.seed, s);
    game.SetClocks(r.startTime, r.startRealtime);
    std::size_t next = 0;
    uint64_t frame = 0;
    for (const GameReplay::Run& run : r.runs)
      for (uint32_t i = 0; i < run.frames; ++i, ++frame) {
        game.BeginFrame(static_cast<double>(run.ticks) / GameReplay::kTicksPerSecond);
        if (frame == 0) game.Start();
        for (; next < r.commands.size() && r.commands[next].frame == frame; ++next) {
          switch (r.commands[next].command) {
            case ReplayCommand::PauseRestart: game.Apply(rules::Command::PauseRestart); break;
            case ReplayCommand::UpDown: game.Apply(rules::Command::UpDown); break;
            case ReplayCommand::DownDown: game.Apply(rules::Command::DownDown); break;
            case ReplayCommand::DownUp: game.Apply(rules::Command::DownUp); break;
            case ReplayCommand::LeftDown: game.Apply(rules::Command::LeftDown); break;
            case ReplayCommand::LeftUp: game.Apply(rules::Command::LeftUp); break;
            case ReplayCommand::RightDown: game.Apply(rules::Command::RightDown); break;
            case ReplayCommand::RightUp: game.Apply(rules::Command::RightUp); break;
            case ReplayCommand::Rotate: game.Apply(rules::Command::Rotate); break;
            case ReplayCommand::Options: game.Apply(rules::Command::Options); break;
            case ReplayCommand::Resume: game.Apply(rules::Command::Resume); break;
            case ReplayCommand::FocusLost: game.Apply(rules::Command::FocusLost); break;
            case ReplayCommand::FocusGained: game.Apply(rules::Command::FocusGained); break;
            default: break;
          }
        }
        game.EndFrame();
        for (const rules::Event& e : game.events()) {
          using K = rules::Event::Kind;
          if (e.kind == K::LevelledUp) ++seen["speed rises"];
          if (e.kind == K::RowsCleared) ++seen["clears of " + std::to_string(e.value) + " rows"];
          if (e.kind == K::Paused) ++seen["pauses"];
          if (e.kind == K::QuickDrop) ++seen["quick drops"];
          if (e.kind == K::SoftDrop) ++seen["soft drops"];
          if (e.kind == K::Rotated) ++seen["turns"];
        }
        game.ClearEvents();
      }
  }
  for (const char* kind : {"pre-filled rows", "speed 13 and up", "120 Hz frames", "240 Hz frames", "uneven frames",
                           "focus lost", "options panel", "resumed from the panel", "speed rises", "clears of 1 rows",
                           "clears of 2 rows", "clears of 3 rows", "pauses", "quick drops", "soft drops", "turns"})
    EXPECT_GT(seen[kind], 0) << kind;
  for (const auto& [kind, count] : seen) std::printf("corpus: %d %s\n", count, kind.c_str());
}

}  // namespace
