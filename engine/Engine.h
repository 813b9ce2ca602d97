#pragma once
#include <functional>
#include <vector>

#include "engine/InputEvent.h"
#include "engine/Scene.h"

namespace engine {

// Receives the input events of a frame in the delivery phase (the widget event system, keys).
class InputListener {
 public:
  virtual ~InputListener() = default;
  virtual void OnInput(const InputEvent& event) = 0;
  // Every event and posted action of the frame has been delivered; what a listener acts on the
  // frame's keys as a whole (pressed, released, used by a panel) acts here, as a pointer would.
  virtual void OnInputDelivered() {}
};

// One frame of the game, always in this order:
//   1. advance the clocks
//   2. deliver input and app events (listeners; Background/Foreground -> OnApplicationPause,
//      focus changes -> OnApplicationFocus, Quit -> OnApplicationQuit), then posted actions,
//      then the listeners' OnInputDelivered
//   3. Start of components that have not started
//   4. Update
//   5. resume routines whose wait is over, in start order
//   6. tweens
//   7. render
//   8. end-of-frame destroys
class Engine {
 public:
  explicit Engine(Scene& scene);
  ~Engine();
  static Engine* Active() { return active_; }

  Scene& scene() { return scene_; }

  // Queued until the next frame's delivery phase.
  void PushEvent(const InputEvent& event);
  // Runs in the next frame's delivery phase, after the queued events (scripted presses).
  void PostAction(std::function<void()> action);
  void AddListener(InputListener* listener);
  void RemoveListener(InputListener* listener);
  void SetRenderer(std::function<void()> render) { render_ = std::move(render); }

  void Frame(double realDelta);
  // Delivers one event now, between frames (app notifications that must not wait a frame).
  void Deliver(const InputEvent& event);

  // The application asked to quit (the exit dialog, a quit event); drivers stop their loop.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  bool paused() const { return appPaused_; }

  // Keys pressed during this frame's delivery, and keys held down.
  bool KeyDownThisFrame(int key) const { return key >= 0 && key < kKeys && keyDown_[key]; }
  bool KeyHeld(int key) const { return key >= 0 && key < kKeys && keyHeld_[key]; }
  bool KeyUpThisFrame(int key) const { return key >= 0 && key < kKeys && keyUp_[key]; }
  // A panel acted on this press: it is not a press for anyone else this frame.
  void UseKeyDown(int key) {
    if (key >= 0 && key < kKeys) keyDown_[key] = false;
  }

 private:
  static constexpr int kKeys = 512;
  static inline Engine* active_ = nullptr;
  bool keyDown_[kKeys] = {};
  bool keyHeld_[kKeys] = {};
  bool keyUp_[kKeys] = {};
  Scene& scene_;
  std::vector<InputEvent> queue_;
  std::vector<InputEvent> delivering_;
  std::vector<std::function<void()>> actions_;
  std::vector<std::function<void()>> runningActions_;
  std::vector<InputListener*> listeners_;
  std::function<void()> render_;
  bool quitRequested_ = false;
  bool appPaused_ = false;
  bool quitDelivered_ = false;
};

// Steps the loop with a manual clock of exactly 1/60 s a frame: tests and the replay runner.
class HeadlessDriver {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  explicit HeadlessDriver(Engine& engine) : engine_(engine) {}
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_.Frame(kStep);
  }
  void Seconds(double seconds);  // round(seconds * 60) frames

 private:
  Engine& engine_;
};

}  // namespace engine
