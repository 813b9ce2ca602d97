// Each game has one encoding, and what a replay would cost to play is known before playing it.
#include <gtest/gtest.h>

#include "replay/GameReplay.h"
#include "replay/ReplayCost.h"

namespace {

// A small valid game that the cases below damage in one place each. Its score of 300 needs two
// varint bytes, and its frames form two runs, 100 of 4 ticks and 3 of 5.
GameReplay Small() {
  GameReplay r;
  r.seed = 42;
  r.score = 300;
  for (int i = 0; i < 100; ++i) r.AddFrame(4);
  for (int i = 0; i < 3; ++i) r.AddFrame(5);
  r.commands = {{5, ReplayCommand::Rotate}, {50, ReplayCommand::LeftDown}};
  return r;
}

// The bytes after the fixed header (magic, version, seed, two clocks).
constexpr std::size_t kVarints = 4 + 3 * 8;

TEST(ReplayFormat, AcceptsOnlyWhatTheEncoderWrites) {
  const std::string good = EncodeReplay(Small());
  std::string why;
  ASSERT_TRUE(DecodeReplay(good, {}, why)) << why;
  // Decoding and encoding again must give the same bytes, the property that each refused case
  // breaks.
  EXPECT_EQ(EncodeReplay(*DecodeReplay(good, {}, why)), good);

  // Level 0 written in two bytes, and the score 300 (0xac 0x02) in three.
  std::string overlongLevel = good;
  // The bytes 0x80 0x00 still mean 0. The explicit length is needed because the literal holds a
  // zero byte that would otherwise end it.
  overlongLevel.replace(kVarints, 1, "\x80\x00", 2);
  std::string overlongScore = good;
  // 0xac gives 44, 0x82 gives 2 * 128 and the last byte adds nothing, so the value is still 300.
  overlongScore.replace(kVarints + 5, 2, "\xac\x82\x00", 3);
  GameReplay split = Small();
  // After the insert the old first run is at index 1; taking one frame off it leaves runs of 1 and
  // 99 frames, the same 100 frames as before.
  split.runs.insert(split.runs.begin(), {1, 4});
  --split.runs[1].frames;
  std::string negativeZero = good;
  negativeZero[4 + 8 + 7] = static_cast<char>(0x80);  // the clock's sign bit: -0.0
  std::string tooWide = good.substr(0, kVarints + 5);  // a score varint past 64 bits
  // Nine bytes of 0xff carry 63 bits and the tenth brings seven more, where only one would still
  // fit.
  tooWide += std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 10);
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"an overlong level", overlongLevel, "bad header"},
      {"an overlong score", overlongScore, "bad header"},
      {"one tick count in two runs", EncodeReplay(split), "same ticks"},
      {"a start clock of -0", negativeZero, "start clocks"},
      {"a varint past 64 bits", tooWide, "bad header"},
      {"a byte after the end", good + std::string(1, '\0'), "after the end"},
  };
  for (const auto& c : cases) {
    why.clear();
    EXPECT_FALSE(DecodeReplay(c.bytes, {}, why)) << c.what;
    // The reason is checked too, so that a case refused for some other fault does not pass.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(ReplayCost, RefusesIdleStretchesAndInhumanBurstsWithoutPlaying) {
  // At 240 ticks a second and 4 ticks a frame there are 60 frames a second, so minutes(9) is 32400
  // frames.
  const auto minutes = [](double m) { return static_cast<uint32_t>(m * 60 * 240 / 4); };  // frames of 4 ticks
  const auto game = [](uint32_t frames, std::vector<GameReplay::Command> commands) {
    GameReplay r;
    r.runs = {{frames, 4}};
    r.commands = std::move(commands);
    return r;
  };
  ReplayCostLimits limits;
  std::vector<GameReplay::Command> burst;
  for (int i = 0; i < 17; ++i) burst.push_back({100, ReplayCommand::LeftDown});
  // Leaves off the last of the seventeen, which puts the two cases on either side of the limit for
  // one frame.
  std::vector<GameReplay::Command> sixteen(burst.begin(), burst.end() - 1);
  // A frame of no time between: its commands are at the instant of the next one's.
  GameReplay zeroTicks;
  // Frame 100 lasts no ticks, so the nine commands there and the nine at frame 101 count together
  // as 18, though neither frame passes sixteen alone.
  zeroTicks.runs = {{100, 4}, {1, 0}, {100, 4}};
  for (int i = 0; i < 9; ++i) zeroTicks.commands.push_back({100, ReplayCommand::RightDown});
  for (int i = 0; i < 9; ++i) zeroTicks.commands.push_back({101, ReplayCommand::RightUp});
  // Pause commands do not count as moves, nor does a turn made while the game is paused. The
  // accepted game with pauses keeps its moves about nine minutes apart: one just after minute 8,
  // one just after 17 and one at 26.
  const struct {
    const char* what;
    GameReplay replay;
    bool ok;
    const char* reason;
  } cases[] = {
      {"a move every nine minutes", game(minutes(30), {{minutes(9), ReplayCommand::Rotate}, {minutes(18), ReplayCommand::Rotate}, {minutes(27), ReplayCommand::Rotate}}), true, ""},
      {"no move at all for eleven minutes", game(minutes(11), {}), false, "no move for 11 min"},
      {"paused for long with only pauses pressed",
       game(minutes(30), {{1, ReplayCommand::PauseRestart}, {minutes(8), ReplayCommand::PauseRestart}, {minutes(16), ReplayCommand::PauseRestart}}),
       false, "no move"},
      {"idle after the last move", game(minutes(12), {{minutes(1), ReplayCommand::Rotate}}), false, "from 1 min 0 s"},
      {"turned every few minutes while paused",
       game(minutes(30), {{1, ReplayCommand::Options}, {minutes(5), ReplayCommand::Rotate}, {minutes(10), ReplayCommand::Rotate},
                          {minutes(15), ReplayCommand::Rotate}}),
       false, "no move for 30 min"},
      {"paused, resumed and played on",
       game(minutes(30), {{1, ReplayCommand::PauseRestart}, {minutes(8), ReplayCommand::PauseRestart},
                          {minutes(8) + 1, ReplayCommand::Rotate}, {minutes(9), ReplayCommand::FocusLost},
                          {minutes(17), ReplayCommand::Resume}, {minutes(17) + 1, ReplayCommand::LeftDown},
                          {minutes(26), ReplayCommand::Rotate}}),
       true, ""},
      {"sixteen commands in one frame", game(200, sixteen), true, ""},
      {"seventeen in one frame", game(200, burst), false, "at once"},
      {"eighteen over a frame of no ticks", zeroTicks, false, "at once"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(CheckReplayCost(c.replay, limits, why), c.ok) << c.what << ": " << why;
    if (!c.ok) {
      // Only a refusal has to explain itself, and its text must name the right stretch or burst.
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
  }
}

}  // namespace
