// A pause in the very frame the next piece is due: the piece comes (and waits), so the game goes
// on when the pause ends instead of standing with no piece for ever.
#include <gtest/gtest.h>

#include "board/BaseTile.h"
#include "support/GameFixture.h"

namespace {

using PauseAtSpawn = GameFixture;

TEST_F(PauseAtSpawn, APauseInAnyFrameAfterALandingStillBringsTheNextPiece) {
  engine::Prefs::Current().SetInt("QuickDown", 1);
  for (int pauseAt = 1; pauseAt <= 9; ++pauseAt) {
    SCOPED_TRACE(pauseAt);
    Unbuild();
    StartToReady();
    GameManager* g = &gm();
    loop->PostAction([g] { g->OnPauseRestartButtonClick(); });  // the game starts
    Step(1);
    loop->PostAction([g] { g->OnUpButtonDown(); });  // lands at once
    Step(1);
    BaseTile* first = g->currentTile.get();
    ASSERT_TRUE(first);
    for (int f = 1; f <= pauseAt; ++f) {
      if (f == pauseAt) loop->PostAction([g] { g->OnPauseRestartButtonClick(); });
      Step(1);
    }
    ASSERT_EQ(g->gameState, GameState::Pause);
    const Location at = g->currentTile ? g->currentTile->location : Location{};
    Step(30);
    if (g->currentTile.get() != first) {
      EXPECT_EQ(g->currentTile->location, at);  // it waits
    }
    loop->PostAction([g] { g->OnPauseRestartButtonClick(); });
    Step(30);
    EXPECT_EQ(g->gameState, GameState::Playing);
    ASSERT_TRUE(g->currentTile);
    EXPECT_NE(g->currentTile.get(), first);
  }
}

}  // namespace
