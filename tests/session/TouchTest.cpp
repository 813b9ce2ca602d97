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
  int before = gm().currentTile->rostateIndex;
  Pointer(T::PointerDown, 200.f, 400.f);
  Pointer(T::PointerUp, 200.f, 400.f);
  EXPECT_NE(gm().currentTile->rostateIndex, before);
}

TEST_F(Touch, AHoldThatDraggedDoesNotRotate) {
  SetUpPlay(false);
  int before = gm().currentTile->rostateIndex;
  Pointer(T::PointerDown, 200.f, 400.f);
  Pointer(T::PointerMove, 215.f, 400.f);  // past the drag threshold, short of a step
  Pointer(T::PointerUp, 215.f, 400.f);
  EXPECT_EQ(gm().currentTile->rostateIndex, before);
}

TEST_F(Touch, EachStepOfTravelMovesOneColumnRight) {
  SetUpPlay(true);
  int x0 = gm().currentTile->location.x;
  Pointer(T::PointerDown, 150.f, 400.f);
  for (int px = 1; px <= 80; ++px) Pointer(T::PointerMove, 150.f + static_cast<float>(px), 400.f);
  EXPECT_EQ(gm().currentTile->location.x, std::min(x0 + 3, 9));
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
  engine::Ref<BaseTile> piece = gm().currentTile;
  Pointer(T::PointerDown, 200.f, 200.f);
  for (int step = 1; step <= 13; ++step) Pointer(T::PointerMove, 200.f, 200.f + 10.f * static_cast<float>(step));
  EXPECT_TRUE(piece->isLockLeftAndRight);  // dropped and landed
}

}  // namespace
