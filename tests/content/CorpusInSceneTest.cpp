// The recorded corpus played by the scene itself: the scene still ends each game as the rules
// (and the recording) say, with the same score, frames and final well.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/SceneReplay.h"

namespace {

TEST(CorpusInScene, TheSceneEndsEveryRecordedGameAsItWasRecorded) {
  std::ifstream file(STACKWELL_CORPUS);
  ASSERT_TRUE(file) << STACKWELL_CORPUS;
  std::string text;
  int line = 0, games = 0;
  while (std::getline(file, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream in(text);
    int score = 0, ok = 0;
    uint64_t frames = 0;
    std::string well, base64, why;
    in >> score >> frames >> ok >> well >> base64;
    auto bytes = Base64Decode(base64);
    ASSERT_TRUE(bytes) << "line " << line;
    auto replay = DecodeReplay(*bytes, ReplayLimits{}, why);
    ASSERT_TRUE(replay) << "line " << line << ": " << why;
    const SceneEnd end = PlayInScene(*replay);
    ASSERT_TRUE(end.reachedIdle) << "line " << line;
    std::string played;
    char buf[8];
    for (uint16_t row : end.well) {
      std::snprintf(buf, sizeof buf, "%03x", static_cast<unsigned>(row & 0x3ff));
      played += buf;
    }
    EXPECT_EQ(end.gameOver, ok == 1) << "line " << line;
    EXPECT_EQ(end.score, score) << "line " << line;
    EXPECT_EQ(end.frames, frames) << "line " << line;
    EXPECT_EQ(played, well) << "line " << line;
    ++games;
  }
  EXPECT_GE(games, 200);
}

}  // namespace
