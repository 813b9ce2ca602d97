// A game played with the keyboard, recorded, and verified. Disabled: it fails today, with the
// scene's verifier as with the rules. Keyboard presses act in the frame's update (KeyboardControls),
// after a new piece has started its fall; the replay holds only the frame of a command, and the
// verifier delivers it before the piece starts, as pointer input is delivered. A press in a
// piece's first frame then plays differently. Run with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include "engine/InputEvent.h"
#include "replay/ReplayVerifier.h"
#include "support/BotGame.h"

namespace {

class KeyboardGame : public GameFixture {
 protected:
  void Press(int key, bool down) {
    engine::InputEvent e{};
    e.key = key;
    e.type = down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
    loop->PushEvent(e);
  }
};

TEST_F(KeyboardGame, DISABLED_AGameSteeredWithKeysInEachPiecesFirstFrameVerifies) {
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
