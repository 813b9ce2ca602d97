#pragma once
#include "engine/Coroutine.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
struct RoutineEntry;

// A timed routine: a coroutine that a component starts and the frame loop resumes when its wait ends.
// Created suspended; StartCoroutine runs its first step at once, inside the call.
class Routine {
 public:
  struct promise_type {
    RoutineEntry* entry = nullptr;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    // Frames come from a free list: restarting a routine every frame must not reach the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* ptr, std::size_t size) noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine frame over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_ = nullptr;
};

// Identifies one started routine; stays valid (and harmless) after the routine ends.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.id == b.id; }
};

enum class WaitKind { None, Scaled, Realtime, Frame, Routine };

struct RoutineEntry {
  Routine::Handle handle = nullptr;
  Component* owner = nullptr;
  std::string name;  // empty when started without a name
  uint64_t id = 0;
  bool running = false;  // inside its own step right now
  bool stopped = false;  // stop requested; frame freed once the step returns
  bool done = false;
  WaitKind wait = WaitKind::None;
  double until = 0.0;            // clock value the wait ends at
  int64_t suspendedFrame = 0;    // a wait never ends in the frame it began
  uint64_t waitFor = 0;          // WaitKind::Routine: the routine awaited
};

// Wait this many seconds of scaled game time (frozen while the time scale is 0).
struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Wait this many seconds of real time, unaffected by the time scale.
struct WaitForSecondsRealtime {
  double seconds;
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Wait until the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Wait until another routine has ended (at once when it already has).
struct WaitRoutine {
  RoutineHandle target;
  explicit WaitRoutine(RoutineHandle h) : target(h) {}
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Owns every running routine and resumes them in start order, once per frame.
class Scheduler {
 public:
  static Scheduler& Get();

  RoutineHandle Start(Component* owner, std::string_view name, Routine routine);
  void Stop(RoutineHandle handle);
  void StopNamed(Component* owner, std::string_view name);
  void StopAll(Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t Count(const Component* owner) const;  // live routines of one component
  size_t CountNamed(const Component* owner, std::string_view name) const;

  // The frame loop's routine phase.
  void ResumeDue();
  // Drops everything (tests, shutdown).
  void Clear();

 private:
  RoutineEntry* Acquire();
  void Resume(RoutineEntry& e);
  void Finish(RoutineEntry& e);
  void StopEntry(RoutineEntry& e);
  bool Due(const RoutineEntry& e) const;
  void Compact();

  std::vector<RoutineEntry*> active_;  // start order
  std::vector<RoutineEntry*> free_;
  std::vector<RoutineEntry*> all_;     // owns every entry ever made
  uint64_t nextId_ = 1;
  bool resuming_ = false;
  bool needsCompact_ = false;
  int inStop_ = 0;

 public:
  ~Scheduler();
};

}  // namespace engine
