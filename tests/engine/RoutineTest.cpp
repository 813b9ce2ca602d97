/*
 * Checks on which frame coroutines run, wait and stop. A Recorder's routines append "frame:what"
 * entries to the fixture's events, a test starts them and advances the loop with Step, and
 * comparing the whole log then pins order and timing together. All recorders in a test share that
 * one log, so the entries also show how routines of different components interleave.
 */
#include <functional>

#include "EngineFixture.h"
#include "engine/GameObject.h"

using namespace engine;

namespace {

// A component whose routines write what they do, stamped with the frame number.
class Recorder : public Component {
 public:
  // The log is held by reference and must outlive the component and its routines.
  explicit Recorder(std::vector<std::string>& log) : log_(log) {}
  void Note(const std::string& what) { log_.push_back(std::to_string(Time::frameCount()) + ":" + what); }

  // The tag is taken by value so that the coroutine keeps its own copy; a reference to the
  // caller's temporary would dangle after the first co_await.
  Routine Ticks(std::string tag, int count, double seconds) {
    for (int i = 0; i < count; ++i) {
      Note(tag + std::to_string(i));
      co_await WaitForSeconds(seconds);
    }
    Note(tag + "-end");
  }
  Routine RealTicks(std::string tag, int count, double seconds) {
    for (int i = 0; i < count; ++i) {
      Note(tag + std::to_string(i));
      co_await WaitForSecondsRealtime(seconds);
    }
  }
  Routine Frames(std::string tag, int count) {
    for (int i = 0; i < count; ++i) {
      Note(tag + std::to_string(i));
      co_await NextFrame();
    }
  }
  // Runs `action` in its second step, then notes whether it got past it.
  Routine ThenDo(std::function<void()> action) {
    Note("before");
    co_await NextFrame();
    action();
    Note("after-action");
    co_await NextFrame();
    Note("never");
  }

 private:
  std::vector<std::string>& log_;
};

class RoutineTest : public EngineTest {
 protected:
  Recorder* Make(const char* name = "r") {
    return scene->CreateObject(name)->AddComponent<Recorder>(events);
  }
};

TEST_F(RoutineTest, FirstStepRunsInsideStartThenResumesInStartOrder) {
  Recorder* r = Make();
  // A wait of 1/60 s is one frame at the fixed step, so a0, a1 and a-end fall on frames 0, 1 and
  // 2. Both first notes come before "started" because StartCoroutine runs a routine up to its
  // first co_await before it returns.
  r->StartCoroutine(r->Ticks("a", 2, 1.0 / 60));
  r->StartCoroutine(r->Frames("b", 2));
  events.push_back("started");
  Step(3);
  EXPECT_EQ(events, (std::vector<std::string>{"0:a0", "0:b0", "started", "1:a1", "1:b1", "2:a-end"}));
}

TEST_F(RoutineTest, StopByNameStopsEveryRoutineOfThatNameOnly) {
  Recorder* r = Make();
  Recorder* other = Make("other");
  r->StartCoroutine("Left", r->Frames("L", 5));
  r->StartCoroutine("Left", r->Frames("M", 5));
  r->StartCoroutine("Right", r->Frames("R", 2));
  other->StartCoroutine("Left", other->Frames("O", 2));
  // Names are scoped to the component: the routine called "Left" on the other object is neither
  // counted here nor stopped below.
  EXPECT_EQ(Scheduler::Get().CountNamed(r, "Left"), 2u);
  r->StopCoroutine("Left");
  EXPECT_EQ(Scheduler::Get().CountNamed(r, "Left"), 0u);
  Step(2);
  EXPECT_EQ(events, (std::vector<std::string>{"0:L0", "0:M0", "0:R0", "0:O0", "1:R1", "1:O1"}));
}

TEST_F(RoutineTest, StoppingOrDestroyingFromInsideTheRunningStepIsSafe) {
  struct Case {
    const char* name;
    std::function<void(Recorder*, RoutineHandle)> stop;
  };
  std::vector<Case> cases = {
      {"stop all", [](Recorder* r, RoutineHandle) { r->StopAllCoroutines(); }},
      {"stop handle", [](Recorder* r, RoutineHandle h) { r->StopCoroutine(h); }},
      {"stop name", [](Recorder* r, RoutineHandle) { r->StopCoroutine("self"); }},
      {"destroy component", [this](Recorder* r, RoutineHandle) { scene->DestroyImmediate(r); }},
      {"destroy object", [](Recorder* r, RoutineHandle) { DestroyImmediate(r->gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    Recorder* r = Make();
    RoutineHandle handle;
    // The lambda captures the handle by reference because StartCoroutine returns it only after the
    // first step has run. The action runs in the second step, when the handle has been assigned.
    handle = r->StartCoroutine("self", r->ThenDo([&] { c.stop(r, handle); }));
    Step(3);
    // The step that stopped itself finishes; the routine never resumes again.
    EXPECT_EQ(events.size(), 2u);
    // The frame number before the colon differs from case to case, since the clock runs on through
    // the loop, so only the text after it is compared.
    EXPECT_EQ(events.back().substr(events.back().find(':') + 1), "after-action");
    EXPECT_FALSE(Scheduler::Get().IsRunning(handle));
  }
}

TEST_F(RoutineTest, RoutinesDieWithTheirComponent) {
  Recorder* r = Make();
  RoutineHandle h = r->StartCoroutine(r->Frames("x", 10));
  Destroy(r->gameObject());
  EXPECT_TRUE(Scheduler::Get().IsRunning(h));  // deferred destroy: still alive this frame
  // The routine still gets its step in this frame, which logs "1:x1", before the object is
  // destroyed at the frame's end.
  Step(1);
  EXPECT_FALSE(Scheduler::Get().IsRunning(h));
  Step(2);
  EXPECT_EQ(events, (std::vector<std::string>{"0:x0", "1:x1"}));
}

TEST_F(RoutineTest, TimeScaleZeroFreezesScaledWaitsButNotRealOnes) {
  Recorder* r = Make();
  r->StartCoroutine(r->Ticks("s", 3, 0.5));
  r->StartCoroutine(r->RealTicks("r", 3, 0.5));
  // Both routines have already begun their first 0.5 s wait, which is 30 frames. The real-time one
  // goes on to note frames 30 and 60, while the scaled one makes no progress until the scale is
  // back at 1, and so needs frames 61 to 90.
  Time::timeScale(0.f);
  Step(60);
  EXPECT_EQ(events, (std::vector<std::string>{"0:s0", "0:r0", "30:r1", "60:r2"}));
  Time::timeScale(1.f);
  Step(30);
  EXPECT_EQ(events.back(), "90:s1");
}

TEST_F(RoutineTest, WaitShorterThanAFrameEndsAtTheNextFrame) {
  Recorder* r = Make();
  r->StartCoroutine(r->Ticks("t", 3, 0.005));
  // Even a wait of zero suspends until the next frame, so such a loop cannot run through all its
  // rounds in one step.
  r->StartCoroutine(r->Ticks("z", 2, 0.0));
  Step(3);
  EXPECT_EQ(events, (std::vector<std::string>{"0:t0", "0:z0", "1:t1", "1:z1", "2:t2", "2:z-end", "3:t-end"}));
}

TEST_F(RoutineTest, WaitsEndOnTheFrameTheirTimeIsReached) {
  // 0.15 s = 9 frames, 0.1 s = 6 frames at the fixed step, despite float rounding.
  Recorder* r = Make();
  // Three waits in a row expose drift: if each ended one frame late, the notes would fall on
  // frames 10, 20 and 30.
  r->StartCoroutine(r->Ticks("w", 3, 0.15));
  Step(27);
  EXPECT_EQ(events, (std::vector<std::string>{"0:w0", "9:w1", "18:w2", "27:w-end"}));
}

TEST_F(RoutineTest, WaitRoutineResumesWhenTheOtherEnds) {
  Recorder* r = Make();
  RoutineHandle inner = r->StartCoroutine(r->Frames("i", 2));
  // The coroutine uses the lambda's captures through the lambda object itself, so that object
  // needs a name and must live until the routine has ended.
  auto outer = [&]() -> Routine {
    co_await WaitRoutine(inner);
    r->Note("outer");
  };
  r->StartCoroutine(outer());
  // The inner routine leaves its loop on frame 2, and the waiting one, started after it, resumes
  // in that same frame.
  Step(4);
  EXPECT_EQ(events, (std::vector<std::string>{"0:i0", "1:i1", "2:outer"}));
}

}  // namespace
