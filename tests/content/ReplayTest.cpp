// A game recorded as it is played and replayed by the verifier the server runs.
#include <gtest/gtest.h>

#include <ctime>

#include "replay/ReplayVerifier.h"
#include "engine/Random.h"
#include "session/GameRecorder.h"
#include "support/BotGame.h"

namespace {

// Puts recorded games through the whole replay path: encoded, passed through Base64, decoded and
// verified to the same score and frame count, while altered copies must be refused with a reason.
// The format test plays nothing; it builds byte strings by hand and checks that each refusal by
// the decoder names the right cause. The last test takes process CPU time around VerifyReplay and
// prints it, with no limit asserted. Both played games clear the recorder before play and call
// Unbuild before verifying.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

TEST_F(BotGame, RecordedGameVerifiesWithItsScoreAndTamperingIsRefused) {
  GameRecorder::Get().ClearLast();
  auto replay = Play(20261224, 12);
  ASSERT_EQ(gm().gameState, GameState::Gameover);
  ASSERT_TRUE(replay);
  const int score = gm().Score();
  EXPECT_EQ(replay->score, score);
  // Without commands in the game, dropping or delaying them below would change nothing and those
  // cases would prove nothing.
  EXPECT_GT(replay->commands.size(), 10u);
  Unbuild();

  // Through the wire form and back.
  std::string why;
  auto decoded = DecodeReplay(*Base64Decode(Base64Encode(EncodeReplay(*replay))), ReplayLimits{}, why);
  ASSERT_TRUE(decoded) << why;
  ReplayVerdict verdict = VerifyReplay(*decoded);
  EXPECT_TRUE(verdict.ok) << verdict.why;
  EXPECT_EQ(verdict.score, score);
  EXPECT_EQ(verdict.frames, replay->FrameCount());

  // The same replay again in the same process: nothing of the first run stays behind.
  EXPECT_TRUE(VerifyReplay(*decoded).ok);

  struct Case {
    const char* what;
    void (*tamper)(GameReplay&);
  };
  const Case cases[] = {
      {"a higher score", [](GameReplay& r) { r.score += 10; }},
      {"another seed", [](GameReplay& r) { r.seed ^= 1; }},
      {"the commands dropped", [](GameReplay& r) { r.commands.clear(); }},
      {"the commands a second late", [](GameReplay& r) {
         // Clamped to the last frame, so no command lands past the end: in a replay of 1000
         // frames, one at 970 moves to 999, not 1030.
         for (auto& c : r.commands) c.frame = std::min<uint32_t>(c.frame + 60, static_cast<uint32_t>(r.FrameCount() - 1));
       }},
      {"frames cut short", [](GameReplay& r) { r.runs.back().frames /= 2; }},
      {"frames added after the end", [](GameReplay& r) { r.runs.push_back({120, 4}); }},
  };
  for (const Case& c : cases) {
    GameReplay bad = *decoded;
    c.tamper(bad);
    ReplayVerdict v = VerifyReplay(bad);
    EXPECT_FALSE(v.ok) << c.what;
    EXPECT_FALSE(v.why.empty()) << c.what;
  }
}

TEST(ReplayFormat, RefusesWhatItCannotPlayWithAReason) {
  GameReplay r;
  r.seed = 42;
  r.score = 300;
  for (int i = 0; i < 100; ++i) r.AddFrame(4);
  r.commands.push_back({5, ReplayCommand::Rotate});
  const std::string good = EncodeReplay(r);
  std::string why;
  ASSERT_TRUE(DecodeReplay(good, ReplayLimits{}, why)) << why;

  std::string otherVersion = good;
  // The fourth byte holds the version, and the reason must name the number found there.
  otherVersion[3] = 2;
  std::string badCommand = good;
  // The encoding ends with the kind of its only command, so this spoils the kind and leaves the
  // lengths intact.
  badCommand[badCommand.size() - 1] = 99;
  ReplayLimits small;
  small.maxFrames = 50;
  // Counts that would wrap a 64-bit sum around (found by the fuzzer): ten frames, then 2^64 - 5.
  auto varint = [](uint64_t v) {
    // Seven bits a byte, lowest group first, the top bit set while more follow: 300 becomes AC 02.
    std::string out;
    for (; v >= 0x80; v >>= 7) out += static_cast<char>((v & 0x7f) | 0x80);
    return out + static_cast<char>(v);
  };
  GameReplay none = r;
  none.runs.clear();
  none.commands.clear();
  std::string head = EncodeReplay(none);
  head.resize(head.size() - 2);  // without its empty runs and commands
  // Two runs, of 10 and 2^64 - 5 frames, and no commands. A plain 64-bit sum gives 5 frames, which
  // would slip under the limit.
  const std::string wrapping = head + varint(2) + varint(10) + varint(4) + varint(~uint64_t{0} - 4) + varint(5) + varint(0);
  // The same trick with command frames: 3 plus 2^64 - 2 wraps to 1, which would look like a frame
  // inside the ten.
  const std::string lateCommand =
      head + varint(1) + varint(10) + varint(4) + varint(2) + varint(3) + '\x07' + varint(~uint64_t{0} - 1) + '\x07';
  const struct {
    std::string bytes;
    ReplayLimits limits;
    const char* reason;
  } cases[] = {
      {"", {}, "not a replay"},
      {"PNG\x01", {}, "not a replay"},
      {otherVersion, {}, "version 2"},
      {good.substr(0, good.size() - 2), {}, "malformed"},
      {good + "x", {}, "after the end"},
      {badCommand, {}, "bad command"},
      {good, small, "too long"},
      {wrapping, {}, "too long"},
      {lateCommand, {}, "after the last frame"},
      {std::string(70000, 'S'), {}, "too large"},
  };
  for (const auto& c : cases) {
    // Cleared so that a reason left by the case before cannot satisfy the search.
    why.clear();
    EXPECT_FALSE(DecodeReplay(c.bytes, c.limits, why)) << c.reason;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  EXPECT_FALSE(Base64Decode("abc"));
  EXPECT_FALSE(Base64Decode("ab!="));
  EXPECT_EQ(*Base64Decode(Base64Encode("\x01\xff\x10x")), "\x01\xff\x10x");
}

// The figure the server's budget rests on: CPU seconds to verify ten minutes of play. A slow
// game (speed 1) gives the long replay; the printed figure is scaled to ten minutes of game time.
TEST_F(BotGame, PrintsTheCostOfVerifyingTenMinutes) {
  GameRecorder::Get().ClearLast();
  auto replay = Play(7, 1, 60 * 60 * 40);
  ASSERT_TRUE(replay);
  Unbuild();
  // One frame and no commands leave almost nothing but the fixed cost of a verification; its
  // verdict is ignored.
  GameReplay first = *replay;
  first.runs = {{1, 4}};
  first.commands.clear();
  double start = CpuSeconds();
  VerifyReplay(first);
  const double setUp = CpuSeconds() - start;
  start = CpuSeconds();
  ReplayVerdict verdict = VerifyReplay(*replay);
  const double cpu = CpuSeconds() - start;
  ASSERT_TRUE(verdict.ok) << verdict.why;
  const std::string bytes = EncodeReplay(*replay);
  // Only the part that grows with play is scaled, and the set-up is added once: 50 ms in all with
  // 10 ms of set-up over 1200 s gives 40 * 600 / 1200 + 10 = 30 ms.
  std::printf("replay: %.1f s of play, %llu frames, %zu commands, %zu bytes; verified in %.1f ms CPU "
              "(%.1f ms per ten minutes of play; %.1f ms of it the set-up)\n",
              verdict.seconds, static_cast<unsigned long long>(verdict.frames), replay->commands.size(), bytes.size(),
              cpu * 1000, (cpu - setUp) * 1000 * 600 / verdict.seconds + setUp * 1000, setUp * 1000);
}

}  // namespace
