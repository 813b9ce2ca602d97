#include <gtest/gtest.h>

#include <functional>

#include "board/BaseTile.h"
#include "content/KeyBindings.h"
#include "engine/InputEvent.h"
#include "support/GameFixture.h"

namespace {

// Under a dialog, the console's keys do nothing to the game: no pause, no start, no move.
class ModalKeys : public GameFixture {
 protected:
  // Every console key but back, each once.
  void EveryConsoleKey() {
    const KeyBindings& keys = KeyBindings::Current();
    for (int b = 0; b < KeyBindings::kButtonCount; ++b) {
      if (static_cast<KeyBindings::Button>(b) == KeyBindings::Back) continue;
      for (int key : keys.Keys(static_cast<KeyBindings::Button>(b))) Key(key);
    }
    Step(30);
  }
};

TEST_F(ModalKeys, TheExitDialogAndTheRatePromptKeepTheConsoleKeys) {
  struct Case {
    const char* layer;
    bool playing;
    std::function<void()> open;
    float timeScale;
  };
  const Case cases[] = {
      {"exit dialog over a game", true, [this] { Key(engine::Key::Escape); }, 0.f},
      {"exit dialog over the idle screen", false, [this] { Key(engine::Key::Escape); }, 0.f},
      {"rate prompt", false, [this] {
         gui().ratePrompt->SetActive(true);
         Step(1);
       }, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    StartToReady();
    GameManager& g = gm();
    if (c.playing) g.OnRotateButtonClick();
    const GameState state = g.gameState;
    c.open();
    ASSERT_TRUE(gui().exitGame->activeSelf() || gui().ratePrompt->activeSelf());
    const Location at = g.currentTile ? g.currentTile->location : Location{};
    const int level = g.Level(), speed = g.LevelSpeed(), sound = g.IsSound();
    EveryConsoleKey();
    EXPECT_EQ(g.gameState, state);
    EXPECT_EQ(engine::Time::timeScale(), c.timeScale);
    if (g.currentTile) {
      EXPECT_EQ(g.currentTile->location, at);
    }
    EXPECT_EQ(g.Level(), level);
    EXPECT_EQ(g.LevelSpeed(), speed);
    EXPECT_EQ(g.IsSound(), sound);
    Unbuild();
  }
}

}  // namespace

namespace {

// A key held as a dialog opens and let go under it lets go of its console button too: the piece
// does not go on stepping once the dialog is gone.
TEST_F(ModalKeys, AKeyLetGoUnderADialogLetsGoOfItsButton) {
  StartToReady();
  GameManager& g = gm();
  g.OnRotateButtonClick();
  auto edge = [&](engine::InputEvent::Type type) {
    engine::InputEvent e{};
    e.key = engine::Key::Right;
    e.type = type;
    loop->PushEvent(e);
    Step(1);
  };
  edge(engine::InputEvent::Type::KeyDown);
  Key(engine::Key::Escape);
  ASSERT_TRUE(gui().exitGame->activeSelf());
  edge(engine::InputEvent::Type::KeyUp);
  gui().OnNoExitGameButtonClick();
  Step(1);
  const int x = g.currentTile->location.x;
  Seconds(1.0);
  EXPECT_EQ(g.currentTile->location.x, x);
}

}  // namespace

namespace {

// The key that answers a dialog is the dialog's: Space on its focused button closes it and does
// not go on to the console beneath (where it would start a game).
TEST_F(ModalKeys, TheKeyThatAnswersADialogStaysWithIt) {
  StartToReady();
  gui().ratePrompt->SetActive(true);
  Step(1);
  Key(engine::Key::Tab);
  Key(engine::Key::Space);
  EXPECT_FALSE(gui().ratePrompt->activeSelf());
  Step(10);
  EXPECT_EQ(gm().gameState, GameState::Ready);
}

}  // namespace
