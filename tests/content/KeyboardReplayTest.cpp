// A game played with the keyboard, recorded, and verified. The replay holds only the frame of a
// command and the verifier plays it before a new piece starts its fall, as pointer input is
// delivered; keys must act there too, or a press in a piece's first frame plays differently.
#include <gtest/gtest.h>

#include "engine/InputEvent.h"
#include "engine/Prefs.h"
#include "replay/ReplayVerifier.h"
#include "support/BotGame.h"

namespace {

class KeyboardGame : public GameFixture {
 protected:
  void Press(int key, bool down, bool repeat = false) {
    engine::InputEvent e{};
    e.key = key;
    e.type = down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
    e.repeat = repeat;
    loop->PushEvent(e);
  }
  void Verify() {
    auto replay = GameRecorder::Get().last();
    ASSERT_TRUE(replay);
    const ReplayVerdict verdict = VerifyReplay(*replay);
    EXPECT_TRUE(verdict.ok) << verdict.why;
    EXPECT_EQ(verdict.score, replay->score);
  }
};

// One key played in every piece's first frame: let go `holdFrames` later, or held on across the
// next spawn (with the system's auto-repeat arriving as it would) when that is longer.
struct KeyPlay {
  const char* name;
  int key;
  int holdFrames;
  bool quickDown;
};
void PrintTo(const KeyPlay& play, std::ostream* os) { *os << play.name; }

class KeyboardGames : public KeyboardGame, public ::testing::WithParamInterface<KeyPlay> {};

TEST_P(KeyboardGames, VerifyAsPlayed) {
  const KeyPlay& play = GetParam();
  engine::Random::Seed(3);
  engine::Prefs::Current().SetInt("QuickDown", play.quickDown ? 1 : 0);
  GameRecorder::Get().ClearLast();
  StartToReady();
  Press(engine::Key::P, true);
  Step(1);
  Press(engine::Key::P, false);
  Step(1);
  BaseTile* last = nullptr;
  int held = -1;  // frames the key has been down, -1 when up
  for (int f = 0; f < 60 * 60 * 5 && gm().gameState != GameState::Gameover; ++f) {
    BaseTile* now = gm().currentTile.get();
    if (now && now != last) {
      last = now;
      if (held < 0) {
        Press(play.key, true);
        held = 0;
      } else {
        Press(play.key, true, true);  // still held: the spawn frame gets a repeat, not a press
      }
    } else if (held >= 0 && ++held >= play.holdFrames) {
      Press(play.key, false);
      held = -1;
    } else if (held > 0 && held % 3 == 0) {
      Press(play.key, true, held % 6 == 0);  // auto-repeat, marked and unmarked
    }
    Step(1);
  }
  Verify();
}

INSTANTIATE_TEST_SUITE_P(KeyPlays, KeyboardGames,
                         ::testing::Values(KeyPlay{"RotateTapped", engine::Key::Space, 1, false},
                                           KeyPlay{"LeftHeldAcrossSpawns", engine::Key::Left, 200, false},
                                           KeyPlay{"DownHeldAcrossSpawns", engine::Key::Down, 90, false},
                                           KeyPlay{"QuickDropTapped", engine::Key::Up, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardGame, AGameSteeredWithKeysInEachPiecesFirstFrameVerifies) {
  engine::Random::Seed(1);
  GameRecorder::Get().ClearLast();
  StartToReady();
  Press(engine::Key::Space, true);
  Step(1);
  Press(engine::Key::Space, false);
  Step(1);
  BaseTile* last = nullptr;
  for (int f = 0; f < 60 * 60 * 5 && gm().gameState != GameState::Gameover; ++f) {
    BaseTile* now = gm().currentTile.get();
    if (now && now != last) {
      last = now;
      Press(engine::Key::Left, true);  // in the piece's first frame
    } else if (f % 7 == 3) {
      Press(engine::Key::Left, false);
    }
    Step(1);
  }
  auto replay = GameRecorder::Get().last();
  ASSERT_TRUE(replay);
  const ReplayVerdict verdict = VerifyReplay(*replay);
  EXPECT_TRUE(verdict.ok) << verdict.why;
  EXPECT_EQ(verdict.score, replay->score);
}

}  // namespace
