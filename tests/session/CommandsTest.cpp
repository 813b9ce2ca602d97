/*
 * Presses the game's buttons through GameManager on the fixture's scene and checks what each one
 * does in a given state. The same button means different things by state: the direction pad
 * changes speed and level on the idle screen but acts on the piece in play, and rotate also starts
 * a game. Each test therefore first brings the game to the state it needs, then reads the result
 * from the manager, the screen objects and the record of played sounds.
 */
#include <gtest/gtest.h>

#include "board/BaseTile.h"
#include "engine/Time.h"
#include "services/AudioManager.h"
#include "support/GameFixture.h"

namespace {

class Commands : public GameFixture {
 protected:
  void Ready() { StartToReady(); }
  // Rotate on the idle screen starts the game, so this has to reach Ready first. The ASSERT ends
  // only this helper, not the test that called it.
  void Playing() {
    StartToReady();
    gm().OnRotateButtonClick();
    ASSERT_EQ(gm().gameState, GameState::Playing);
  }
};

TEST_F(Commands, TheDirectionPadSetsSpeedAndStartLevelOutsidePlayAndWraps) {
  Ready();
  GameManager& g = gm();
  struct Case {
    void (GameManager::*press)();
    int speedBefore, levelBefore, speedAfter, levelAfter;
  };
  // Speed wraps within 1 to 20 and level within 0 to 20: left from speed 1 gives 20, down from
  // level 0 gives 20. Every row also states the value its button must leave alone.
  const Case cases[] = {
      {&GameManager::OnLeftButtonDown, 1, 0, 20, 0},  {&GameManager::OnLeftButtonDown, 5, 0, 4, 0},
      {&GameManager::OnRightButtonDown, 20, 0, 1, 0}, {&GameManager::OnRightButtonDown, 3, 0, 4, 0},
      {&GameManager::OnDownButtonDown, 1, 0, 1, 20},  {&GameManager::OnDownButtonDown, 1, 7, 1, 6},
      {&GameManager::OnUpButtonDown, 1, 20, 1, 0},    {&GameManager::OnUpButtonDown, 1, 3, 1, 4},
  };
  for (const Case& c : cases) {
    g.LevelSpeed(c.speedBefore);
    g.Level(c.levelBefore);
    (g.*c.press)();
    EXPECT_EQ(g.LevelSpeed(), c.speedAfter);
    EXPECT_EQ(g.Level(), c.levelAfter);
  }
}

TEST_F(Commands, ResetOnTheIdleScreenRestoresDefaultsWithTwoButtonSounds) {
  Ready();
  GameManager& g = gm();
  g.Level(9);
  g.LevelSpeed(9);
  // The record may already hold sounds from start-up, so the new ones are found by their index
  // from this count.
  size_t before = AudioManager::instance()->PlayedSFX().size();
  g.OnResetButtonClick();
  EXPECT_EQ(g.Level(), 0);
  EXPECT_EQ(g.LevelSpeed(), 1);
  const auto played = AudioManager::instance()->PlayedSFX();
  ASSERT_EQ(played.size(), before + 2);
  EXPECT_EQ(played[before], SFXType::Button);
  EXPECT_EQ(played[before + 1], SFXType::Button);
}

TEST_F(Commands, PauseFreezesTheGameAndOnlyPauseResetAndOptionsAct) {
  Playing();
  GameManager& g = gm();
  g.OnPauseRestartButtonClick();
  EXPECT_EQ(g.gameState, GameState::Pause);
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  Location at = g.currentTile->location;
  // Speed is compared as well as location because left and right change the speed outside play; a
  // pause must trigger neither meaning.
  int speed = g.LevelSpeed();
  g.OnLeftButtonDown();
  g.OnRightButtonDown();
  g.OnRotateButtonClick();
  EXPECT_EQ(g.currentTile->location, at);
  EXPECT_EQ(g.LevelSpeed(), speed);
  g.OnOptionsButtonClick();
  EXPECT_EQ(g.gameState, GameState::Pause);
  ASSERT_TRUE(gui().option);
  EXPECT_TRUE(gui().option->activeSelf());
  g.OnOptionsButtonClick();
  EXPECT_EQ(g.gameState, GameState::Pause);  // hiding the panel this way does not resume
  g.OnPauseRestartButtonClick();
  EXPECT_EQ(g.gameState, GameState::Playing);
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  g.OnPauseRestartButtonClick();
  g.OnResetButtonClick();  // unpauses, then resets at once: the score is 0
  EXPECT_EQ(g.gameState, GameState::Gameover);
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_FALSE(g.IsPause());
}

TEST_F(Commands, QuickDropNeedsTheOptionAndShakes) {
  Playing();
  GameManager& g = gm();
  // Kept in its own reference so the checks stay on this piece even if currentTile moves on after
  // the landing.
  engine::Ref<BaseTile> piece = g.currentTile;
  g.OnUpButtonDown();
  EXPECT_TRUE(piece && !piece->isLockLeftAndRight);  // option off: nothing
  g.QuickDown(1);
  g.OnUpButtonDown();
  EXPECT_TRUE(g.IsFastMoveDown);
  EXPECT_TRUE(piece->isLockLeftAndRight);  // landed inside the call
  Step(2);
  EXPECT_NE(gui().root->localPosition().y, 0.f);  // the screen dips
  // Twelve frames after the drop the root must be back at exactly 0, so the dip leaves no offset
  // behind.
  Step(10);
  EXPECT_EQ(gui().root->localPosition().y, 0.f);
}

TEST_F(Commands, SoundTogglesInEveryStateWithoutASound) {
  Ready();
  GameManager& g = gm();
  bool on = g.IsSound();
  size_t before = AudioManager::instance()->PlayedSFX().size();
  g.OnSoundButtonClick();
  EXPECT_EQ(g.IsSound(), !on);
  // The sound object is shown while sound is off: starting with sound on, the press turns it off
  // and the object becomes active.
  EXPECT_EQ(gui().sound->activeSelf(), on);
  EXPECT_EQ(AudioManager::instance()->PlayedSFX().size(), before);
}

TEST_F(Commands, OptionsDuringStartUpSkipsToTheTitle) {
  Step(2);
  GameManager& g = gm();
  ASSERT_EQ(g.gameState, GameState::None);
  ASSERT_TRUE(AudioManager::instance()->HasBGM());
  g.OnOptionsButtonClick();
  ASSERT_TRUE(gui().option);
  EXPECT_TRUE(gui().option->activeSelf());
  EXPECT_FALSE(AudioManager::instance()->bgm.IsPlaying());  // the intro music stops
  EXPECT_EQ(board().gridLoading->childCount(), 0u);  // the start-up fill effect is gone
  // At 60 frames a second 0.125 s is 7.5 frames, so each wait takes 8; six of them need 48 frames,
  // which is 0.8 s and not 0.75 s.
  Seconds(0.8);  // six 0.125 s waits of 8 frames each
  EXPECT_EQ(g.gameState, GameState::Ready);
}

TEST_F(Commands, RotatePlaysItsSoundEvenWhenRowsAreClearing) {
  Playing();
  GameManager& g = gm();
  // Set by hand to stand for rows being cleared, which blocks the turn but not the sound.
  g.isMatch = true;
  int rotationState = g.currentTile->rotationIndex;
  size_t before = AudioManager::instance()->PlayedSFX().size();
  g.OnRotateButtonClick();
  EXPECT_EQ(g.currentTile->rotationIndex, rotationState);
  const auto played = AudioManager::instance()->PlayedSFX();
  ASSERT_EQ(played.size(), before + 1);
  EXPECT_EQ(played.back(), SFXType::Rotate);
}

}  // namespace

namespace {

// DROP in play with quick drop off (as it is at first) does nothing to the piece, but the first
// press of the run says so on the LCD for a moment; with quick drop on, the piece drops and
// nothing is said.
TEST_F(Commands, DropWithQuickDropOffSaysSoOnceARun) {
  Playing();
  GameManager& g = gm();
  g.QuickDown(0);
  g.isQuickDown = false;
  ASSERT_FALSE(gui().quickDropHint->activeSelf());
  const Location at = g.currentTile->location;
  g.OnUpButtonDown();
  EXPECT_TRUE(gui().quickDropHint->activeSelf());
  EXPECT_EQ(g.currentTile->location, at) << "nothing else changes";
  Seconds(GUIManager::kQuickDropHintSeconds + 0.1);
  EXPECT_FALSE(gui().quickDropHint->activeSelf());
  g.OnUpButtonDown();
  Step(1);
  EXPECT_FALSE(gui().quickDropHint->activeSelf()) << "once a run";

  // A rebuilt scene counts as a new run, so the hint could appear again; that it stays hidden here
  // is due to quick drop being on.
  Unbuild();
  Playing();
  gm().isQuickDown = true;
  gm().OnUpButtonDown();
  EXPECT_FALSE(gui().quickDropHint->activeSelf());
}

}  // namespace
