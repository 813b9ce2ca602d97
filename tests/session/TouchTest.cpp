/*
 * Drives the game with pointer events and checks what taps and strokes do to the falling piece.
 * SetUpPlay stores the gesture preference, builds the scene, puts an event system on its loop and
 * starts play; Pointer then queues one event and runs one frame, so a stroke is a run of frames
 * with the pointer a little further on in each. Other preferences and the screen size are set
 * before SetUpPlay, ahead of the scene being built.
 */
#include <gtest/gtest.h>

#include "board/BaseTile.h"
#include "content/Look.h"
#include "engine/EventSystem.h"
#include "support/GameFixture.h"

namespace {

class Touch : public GameFixture {
 protected:
  void SetUpPlay(bool gestures) {
    engine::Prefs::Current().SetInt("Gesture", gestures ? 1 : 0);
    Build();
    events = std::make_unique<engine::EventSystem>(*loop, engine::View2D{look::kDesignWidth, look::kDesignHeight});
    StartToReady();
    GameManagerProbe::Play(gm());
    Step(1);
  }
  // The event system was made on *loop, so it goes before the base destructor takes the loop down.
  ~Touch() override { events.reset(); }
  void Pointer(engine::InputEvent::Type type, float x, float y) {
    engine::InputEvent e{};
    e.type = type;
    e.x = x;
    e.y = y;
    loop->PushEvent(e);
    Step(1);
  }
  std::unique_ptr<engine::EventSystem> events;
};

using T = engine::InputEvent::Type;

TEST_F(Touch, ATapRotatesEvenWithGesturesOff) {
  SetUpPlay(false);
  int before = gm().currentTile->rotationIndex;
  Pointer(T::PointerDown, 200.f, 400.f);
  Pointer(T::PointerUp, 200.f, 400.f);
  EXPECT_NE(gm().currentTile->rotationIndex, before);
}

TEST_F(Touch, AHoldThatDraggedDoesNotRotate) {
  SetUpPlay(false);
  int before = gm().currentTile->rotationIndex;
  Pointer(T::PointerDown, 200.f, 400.f);
  Pointer(T::PointerMove, 215.f, 400.f);  // past the drag threshold, short of a step
  Pointer(T::PointerUp, 215.f, 400.f);
  EXPECT_EQ(gm().currentTile->rotationIndex, before);
}

TEST_F(Touch, EachStepOfTravelMovesOneColumnRight) {
  SetUpPlay(true);
  int x0 = gm().currentTile->location.x;
  Pointer(T::PointerDown, 150.f, 400.f);
  for (int px = 1; px <= 80; ++px) Pointer(T::PointerMove, 150.f + static_cast<float>(px), 400.f);
  // A step here is 25 px, strictly more, counted afresh from where the last one came: 26, 52 and
  // 78 fit in the 80 px, so three columns. Column 9 is the last, hence the cap.
  EXPECT_EQ(gm().currentTile->location.x, std::min(x0 + 3, 9));
}

TEST_F(Touch, OnAHalfHeightScreenTheStepIsHalfAsLong) {
  engine::Screen::Set(360, 640);
  SetUpPlay(true);
  int x0 = gm().currentTile->location.x;
  // 40 pixels at one a frame: steps at 13, 26 and 39 (12.5 each, strictly more).
  Pointer(T::PointerDown, 100.f, 200.f);
  for (int px = 1; px <= 40; ++px) Pointer(T::PointerMove, 100.f + static_cast<float>(px), 200.f);
  EXPECT_EQ(gm().currentTile->location.x, std::min(x0 + 3, 9));
}

TEST_F(Touch, ADiagonalStrokeStepsSidewaysFirstAndLeavingTheAreaPausesIt) {
  engine::Prefs::Current().SetInt("QuickDown", 1);
  SetUpPlay(true);
  engine::Ref<BaseTile> piece = gm().currentTile;
  int x0 = piece->location.x;
  Pointer(T::PointerDown, 150.f, 200.f);
  // Down-left by 30 px sideways and 30 px down: one step left, no drop.
  for (int i = 1; i <= 30; ++i) Pointer(T::PointerMove, 150.f - i, 200.f + i);
  EXPECT_EQ(piece->location.x, x0 - 1);
  EXPECT_FALSE(piece->isLockLeftAndRight);
  // Off the touch area (right of the well) nothing is sent, however far the pointer goes.
  Pointer(T::PointerMove, 600.f, 230.f);
  // The pointer is still down, so a few idle frames must not move the piece either.
  Step(3);
  EXPECT_EQ(piece->location.x, x0 - 1);
  // Back over the area the stroke goes on from its old start.
  Pointer(T::PointerMove, 160.f, 230.f);
  // The step left came at 26 px, at x 124; 160 is 36 px right of that, enough for one step but not
  // two.
  EXPECT_EQ(piece->location.x, x0);
}

TEST_F(Touch, StrokesDoNothingWithGesturesOff) {
  SetUpPlay(false);
  int x0 = gm().currentTile->location.x;
  Pointer(T::PointerDown, 150.f, 400.f);
  for (int px = 1; px <= 80; ++px) Pointer(T::PointerMove, 150.f + static_cast<float>(px), 400.f);
  EXPECT_EQ(gm().currentTile->location.x, x0);
}

TEST_F(Touch, ADownwardStrokeQuickDropsOnceWithTheOption) {
  engine::Prefs::Current().SetInt("QuickDown", 1);
  SetUpPlay(true);
  // Held by reference, since currentTile may already be another piece once this one has landed.
  engine::Ref<BaseTile> piece = gm().currentTile;
  Pointer(T::PointerDown, 200.f, 200.f);
  for (int step = 1; step <= 13; ++step) Pointer(T::PointerMove, 200.f, 200.f + 10.f * static_cast<float>(step));
  EXPECT_TRUE(piece->isLockLeftAndRight);  // dropped and landed
}

}  // namespace
