#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace engine {

Engine::Engine(Scene& scene) : scene_(scene) {
  active_ = this;
  queue_.reserve(64);
  delivering_.reserve(64);
}

Engine::~Engine() {
  Tweens::Get().Clear();  // tweens hold objects of this loop's scene
  if (active_ == this) active_ = nullptr;
}

void Engine::PushEvent(const InputEvent& event) { queue_.push_back(event); }
void Engine::PostAction(std::function<void()> action) { actions_.push_back(std::move(action)); }

void Engine::AddListener(InputListener* listener) { listeners_.push_back(listener); }
void Engine::RemoveListener(InputListener* listener) {
  std::replace(listeners_.begin(), listeners_.end(), listener, static_cast<InputListener*>(nullptr));
}

void Engine::Deliver(const InputEvent& event) {
  using T = InputEvent::Type;
  switch (event.type) {
    case T::Background:
      if (!appPaused_) {
        appPaused_ = true;
        scene_.ApplicationPause(true);
      }
      return;
    case T::Foreground:
      if (appPaused_) {
        appPaused_ = false;
        scene_.ApplicationPause(false);
      }
      return;
    case T::FocusLost:
    case T::FocusGained:
      // Keys held when the focus went are not held any more (their releases go elsewhere).
      if (event.type == T::FocusLost) std::fill(std::begin(keyHeld_), std::end(keyHeld_), false);
      scene_.ApplicationFocus(event.type == T::FocusGained);
      break;
    case T::Quit:
      if (!quitDelivered_) {
        quitDelivered_ = true;
        scene_.ApplicationQuit();
      }
      quitRequested_ = true;
      return;
    case T::KeyDown:
      if (event.key >= 0 && event.key < kKeys) {
        // The system's auto-repeat is not a press, whether it is marked as one or arrives as
        // another key-down of a key that never came up.
        if (!event.repeat && !keyHeld_[event.key]) keyDown_[event.key] = true;
        keyHeld_[event.key] = true;
      }
      break;
    case T::KeyUp:
      if (event.key >= 0 && event.key < kKeys) {
        keyHeld_[event.key] = false;
        keyUp_[event.key] = true;
      }
      break;
    default:
      break;
  }
  for (size_t i = 0; i < listeners_.size(); ++i)
    if (listeners_[i]) listeners_[i]->OnInput(event);
}

void Engine::Frame(double realDelta) {
  Time::Advance(realDelta);

  std::fill(std::begin(keyDown_), std::end(keyDown_), false);
  std::fill(std::begin(keyUp_), std::end(keyUp_), false);
  delivering_.swap(queue_);  // events pushed by handlers wait for the next frame
  for (const InputEvent& e : delivering_) Deliver(e);
  delivering_.clear();
  runningActions_.swap(actions_);
  for (auto& action : runningActions_) action();
  runningActions_.clear();
  // Before Start and Update, so keys act where pointer presses do (a new piece has not started).
  for (size_t i = 0; i < listeners_.size(); ++i)
    if (listeners_[i]) listeners_[i]->OnInputDelivered();

  scene_.StartPending();
  scene_.UpdateAll();
  Scheduler::Get().ResumeDue();
  Tweens::Get().Tick();
  if (render_) render_();
  scene_.EndOfFrame();

  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
}

void HeadlessDriver::Seconds(double seconds) { Step(static_cast<int>(std::lround(seconds * 60.0))); }

}  // namespace engine
