/*
 * Runs coroutines as timed routines. Start takes over a routine's frame, ties it to a RoutineEntry
 * and runs the first step; each awaiter then writes its wait into that entry, and ResumeDue
 * resumes the entries whose wait is over. Ended entries stay in the active list, marked done,
 * until Compact moves them to the free list for reuse. Compaction must not happen while a loop is
 * walking the list, which resuming_ and inStop_ guard. Coroutine frames come from a pool of their
 * own.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/Time.h"

namespace engine {
namespace {

// Coroutine frames in 64-byte size classes, recycled through per-class free lists.
struct FramePool {
  static constexpr std::size_t kClass = 64;
  static constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled
  struct Node {
    Node* next;
  };
  Node* heads[kClasses] = {};

  ~FramePool() {
    for (auto*& head : heads) {
      while (head) {
        Node* n = head;
        head = n->next;
        std::free(n);
      }
    }
  }
  void* Take(std::size_t size) {
    // Rounds up to whole classes: a 100-byte frame gives (100 + 63) / 64 = 1, hence class 1 would
    // be too small only if rounding were down; 130 bytes give class 3, a 192-byte block.
    std::size_t c = (size + kClass - 1) / kClass;
    if (c < kClasses && heads[c]) {
      Node* n = heads[c];
      heads[c] = n->next;
      return n;
    }
    // Pooled blocks are allocated at the full class size, so a block can later serve a larger
    // frame of the same class.
    void* p = std::malloc(c < kClasses ? c * kClass : size);
    if (!p) throw std::bad_alloc();
    return p;
  }
  // The size must be the one given to Take, since it alone decides which list the block joins or
  // whether it goes back to the heap.
  void Give(void* p, std::size_t size) {
    std::size_t c = (size + kClass - 1) / kClass;
    if (c < kClasses) {
      // The link is written into the dead frame's own memory, so the free list needs no storage
      // besides its heads.
      auto* n = static_cast<Node*>(p);
      n->next = heads[c];
      heads[c] = n;
    } else {
      std::free(p);
    }
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

void Suspend(Routine::Handle h, WaitKind kind, double until) {
  // Start must have set the promise's entry before the first step runs, because an await in that
  // step already writes through it.
  RoutineEntry* e = h.promise().entry;
  e->wait = kind;
  e->until = until;
  e->suspendedFrame = Time::frameCount();
}

// Counts nested stop loops. Destroying a frame runs the destructors of its locals, and if one of
// them starts a routine, the raised depth keeps Start from compacting the list under the loop.
struct StopGuard {
  int& depth;
  explicit StopGuard(int& d) : depth(d) { ++depth; }
  ~StopGuard() { --depth; }
};

constexpr double kEpsilon = 1e-7;  // clocks are sums of 1/60 steps; forgive the rounding

}  // namespace

// An exception that escapes a routine's body ends the process.
void Routine::promise_type::unhandled_exception() noexcept { std::abort(); }

void* Routine::promise_type::operator new(std::size_t size) { return Pool().Take(size); }
void Routine::promise_type::operator delete(void* ptr, std::size_t size) noexcept { Pool().Give(ptr, size); }

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, WaitKind::Scaled, Time::time() + seconds);
}
void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, WaitKind::Realtime, Time::realtimeSinceStartup() + seconds);
}
void NextFrame::await_suspend(Routine::Handle h) const noexcept { Suspend(h, WaitKind::Frame, 0.0); }

bool WaitRoutine::await_ready() const noexcept { return !Scheduler::Get().IsRunning(target); }
void WaitRoutine::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, WaitKind::Routine, 0.0);
  // The wait is kept as an id, not an entry pointer: entries are recycled for other routines,
  // while ids keep counting up.
  h.promise().entry->waitFor = target.id;
}

Scheduler& Scheduler::Get() {
  static Scheduler scheduler;
  return scheduler;
}

// Clear destroys the frames first; all_ then frees the entries, including those waiting in free_.
Scheduler::~Scheduler() {
  Clear();
  for (RoutineEntry* e : all_) delete e;
}

RoutineEntry* Scheduler::Acquire() {
  if (!free_.empty()) {
    RoutineEntry* e = free_.back();
    free_.pop_back();
    return e;
  }
  all_.push_back(new RoutineEntry());
  return all_.back();
}

RoutineHandle Scheduler::Start(Component* owner, std::string_view name, Routine routine) {
  // Release empties the Routine, so its destructor does not destroy the frame that the entry now
  // holds.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (needsCompact_ && !resuming_ && !inStop_) Compact();
  RoutineEntry* e = Acquire();
  e->handle = h;
  e->owner = owner;
  e->name.assign(name);
  e->id = nextId_++;
  e->running = false;
  e->stopped = false;
  e->done = false;
  e->wait = WaitKind::None;
  e->waitFor = 0;
  h.promise().entry = e;
  active_.push_back(e);
  // A routine that ends within its first step still yields a nonzero handle, for which IsRunning
  // answers false.
  RoutineHandle handle{e->id};
  Resume(*e);  // the first step runs inside the start call
  return handle;
}

void Scheduler::Resume(RoutineEntry& e) {
  // While running is set, a stop request only marks the entry, because a coroutine must not be
  // destroyed in the middle of its own step. The mark is acted on once resume returns.
  e.running = true;
  e.wait = WaitKind::None;
  e.handle.resume();
  e.running = false;
  if (e.handle.done() || e.stopped) Finish(e);
}

void Scheduler::Finish(RoutineEntry& e) {
  if (e.handle) {
    e.handle.destroy();
    e.handle = nullptr;
  }
  e.done = true;
  // Clearing the owner lets go of the component as soon as the routine ends, even though the entry
  // stays listed until compaction.
  e.owner = nullptr;
  needsCompact_ = true;  // removed from the list only where no loop walks it
}

void Scheduler::StopEntry(RoutineEntry& e) {
  if (e.done || e.stopped) return;
  e.stopped = true;
  if (!e.running) Finish(e);  // a running step is freed when it returns
}

// A handle to an ended routine does no harm: its entry is already done, or has been reused under a
// new id that no longer matches.
void Scheduler::Stop(RoutineHandle handle) {
  if (!handle) return;
  for (size_t i = 0; i < active_.size(); ++i)
    if (active_[i]->id == handle.id) {
      StopEntry(*active_[i]);
      return;
    }
}

void Scheduler::StopNamed(Component* owner, std::string_view name) {
  StopGuard guard(inStop_);
  for (size_t i = 0; i < active_.size(); ++i) {
    RoutineEntry& e = *active_[i];
    if (e.owner == owner && !e.done && e.name == name) StopEntry(e);
  }
}

void Scheduler::StopAll(Component* owner) {
  StopGuard guard(inStop_);
  for (size_t i = 0; i < active_.size(); ++i) {
    RoutineEntry& e = *active_[i];
    if (e.owner == owner && !e.done) StopEntry(e);
  }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
  if (!handle) return false;
  for (const RoutineEntry* e : active_)
    if (e->id == handle.id) return !e->done && !e->stopped;
  // An id not found in the list belongs to a routine that ended and was compacted away, so it
  // counts as not running.
  return false;
}

size_t Scheduler::Count(const Component* owner) const {
  size_t n = 0;
  for (const RoutineEntry* e : active_)
    if (e->owner == owner && !e->done && !e->stopped) ++n;
  return n;
}

size_t Scheduler::CountNamed(const Component* owner, std::string_view name) const {
  size_t n = 0;
  for (const RoutineEntry* e : active_)
    if (e->owner == owner && !e->done && !e->stopped && e->name == name) ++n;
  return n;
}

bool Scheduler::Due(const RoutineEntry& e) const {
  if (e.done || e.stopped || e.running) return false;
  // A wait begun in frame 10 is due in frame 11 at the earliest, so even a wait of zero seconds
  // gives up one frame.
  if (Time::frameCount() <= e.suspendedFrame) return false;
  switch (e.wait) {
    case WaitKind::Scaled: return Time::time() + kEpsilon >= e.until;
    case WaitKind::Realtime: return Time::realtimeSinceStartup() + kEpsilon >= e.until;
    case WaitKind::Frame: return true;
    // List order matters here: if the awaited routine sits earlier in the list and ends in this
    // pass, the waiter resumes in the same pass; if it sits later, the waiter resumes in the next
    // frame.
    case WaitKind::Routine: return !IsRunning(RoutineHandle{e.waitFor});
    case WaitKind::None: return false;
  }
  return false;
}

void Scheduler::ResumeDue() {
  resuming_ = true;
  // Routines started during this pass join the end of the list; their waits began this frame,
  // so they are not due until the next one.
  for (size_t i = 0; i < active_.size(); ++i) {
    RoutineEntry& e = *active_[i];
    if (Due(e)) Resume(e);
  }
  resuming_ = false;
  if (needsCompact_) Compact();
}

// remove_if keeps the order of the remaining entries, so routines still resume in start order.
void Scheduler::Compact() {
  auto keep = std::remove_if(active_.begin(), active_.end(), [this](RoutineEntry* e) {
    if (!e->done) return false;
    free_.push_back(e);
    return true;
  });
  active_.erase(keep, active_.end());
  needsCompact_ = false;
}

// Frames are destroyed without looking at the running flag, so this must not be called from inside
// a routine's step. nextId_ is not reset, so old handles cannot match routines started later.
void Scheduler::Clear() {
  for (RoutineEntry* e : active_) {
    if (e->handle) e->handle.destroy();
    e->handle = nullptr;
    e->done = true;
    free_.push_back(e);
  }
  active_.clear();
  needsCompact_ = false;
}

}  // namespace engine
