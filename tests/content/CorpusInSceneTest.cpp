// The recorded corpus played by the scene itself: the scene still ends each game as the rules
// (and the recording) say, with the same score, frames and final well.
#include <gtest/gtest.h>

#include <fstream>

#include "support/Corpus.h"
#include "support/SceneReplay.h"

namespace {

TEST(CorpusInScene, TheSceneEndsEveryRecordedGameAsItWasRecorded) {
  std::ifstream file(STACKWELL_CORPUS);
  ASSERT_TRUE(file) << STACKWELL_CORPUS;
  int games = 0;
  for (const RecordedGame& g : ReadCorpus(STACKWELL_CORPUS)) {
    const int line = g.line;
    ASSERT_TRUE(g.replay) << "line " << line << ": " << g.why;
    const SceneEnd end = PlayInScene(*g.replay);
    ASSERT_TRUE(end.reachedIdle) << "line " << line;
    EXPECT_EQ(end.gameOver, g.ok) << "line " << line;
    EXPECT_EQ(end.score, g.score) << "line " << line;
    EXPECT_EQ(end.frames, g.frames) << "line " << line;
    EXPECT_EQ(WellText(end.well), g.well) << "line " << line;
    ++games;
  }
  EXPECT_GE(games, 200);
}

}  // namespace
