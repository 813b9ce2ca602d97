// Games recorded with the scene (tests/corpus/RecordCorpus.cpp) replayed through the rules: each
// ends as it ended then, with the same verdict, score, frames and final well.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "replay/ReplayVerifier.h"

namespace {

struct Recorded {
  int line = 0;
  int score = 0;
  uint64_t frames = 0;
  bool ok = false;
  std::string well;
  GameReplay replay;
};

std::string WellText(const std::array<uint16_t, 20>& well) {
  std::string text;
  char buf[8];
  for (uint16_t row : well) {
    std::snprintf(buf, sizeof buf, "%03x", static_cast<unsigned>(row & 0x3ff));
    text += buf;
  }
  return text;
}

std::vector<Recorded> ReadCorpus() {
  std::vector<Recorded> games;
  std::ifstream file(STACKWELL_CORPUS);
  std::string text;
  int line = 0;
  while (std::getline(file, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream in(text);
    Recorded r;
    r.line = line;
    int ok = 0;
    std::string base64;
    in >> r.score >> r.frames >> ok >> r.well >> base64;
    r.ok = ok == 1;
    std::string why;
    auto bytes = Base64Decode(base64);
    auto replay = bytes ? DecodeReplay(*bytes, ReplayLimits{}, why) : std::nullopt;
    if (!replay) {
      ADD_FAILURE() << "corpus line " << line << " does not decode: " << why;
      continue;
    }
    r.replay = std::move(*replay);
    games.push_back(std::move(r));
  }
  return games;
}

TEST(Corpus, EveryRecordedGameEndsAsItDidInTheScene) {
  const std::vector<Recorded> games = ReadCorpus();
  ASSERT_GE(games.size(), 200u);
  int verified = 0;
  for (const Recorded& g : games) {
    const ReplayVerdict v = VerifyReplay(g.replay);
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
  const std::vector<Recorded> games = ReadCorpus();
  ASSERT_FALSE(games.empty());
  constexpr int kThreads = 6;
  std::vector<std::vector<ReplayVerdict>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts at its own place in the corpus, so different games run side by side.
      for (size_t i = 0; i < games.size(); ++i)
        results[static_cast<size_t>(t)].push_back(VerifyReplay(games[(i + static_cast<size_t>(t) * 37) % games.size()].replay));
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (size_t i = 0; i < games.size(); ++i) {
      const Recorded& g = games[(i + static_cast<size_t>(t) * 37) % games.size()];
      const ReplayVerdict& v = results[static_cast<size_t>(t)][i];
      ASSERT_EQ(v.ok, g.ok) << "thread " << t << ", line " << g.line;
      ASSERT_EQ(v.score, g.score) << "thread " << t << ", line " << g.line;
      ASSERT_EQ(v.frames, g.frames) << "thread " << t << ", line " << g.line;
      ASSERT_EQ(WellText(v.well), g.well) << "thread " << t << ", line " << g.line;
    }
}

}  // namespace
