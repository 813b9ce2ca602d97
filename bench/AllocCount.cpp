/*
 * Replaces the global operator new and delete and interposes malloc, so that heap calls are
 * counted on threads that have tracking on. Both families go straight to glibc, so a plain
 * operator new adds to the news figure and not to mallocs as well. The counters are never reset,
 * so a span's figure is the difference of two Now() results. Tracing is a process-wide switch that
 * prints stacks from inside the counted operator new.
 */
#include "bench/AllocCount.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

// glibc's own entry points: the interposed malloc below forwards to them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
void __libc_free(void* ptr);
}

namespace {

// Initial-exec TLS of the main program: safe to touch from the very first malloc.
thread_local bool t_tracking = false;
thread_local bool t_inside = false;  // backtrace() may allocate; do not trace that
thread_local std::uint64_t t_news = 0;
thread_local std::uint64_t t_mallocs = 0;
bool g_trace = false;
int g_traceLeft = 0;

// Counting comes before the trace test, so an operator new made while a stack is being printed
// still counts but starts no second trace. Each stack uses up one of g_traceLeft.
void CountNew(std::size_t size) {
  if (!t_tracking) return;
  ++t_news;
  if (g_trace && g_traceLeft > 0 && !t_inside) {
    t_inside = true;
    --g_traceLeft;
    void* frames[40];
    int n = backtrace(frames, 40);
    std::fprintf(stderr, "---- operator new(%zu) in a counted frame\n", size);
    std::fflush(stderr);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    t_inside = false;
  }
}

void* NewOrThrow(std::size_t size) {
  CountNew(size);
  // A zero-size new must still return a non-null pointer, so it asks for one byte.
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = __libc_malloc(size)) return p;
    // A handler may release memory, so the allocation is tried again after each call; with none
    // installed, bad_alloc ends the loop.
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* AlignedNewOrThrow(std::size_t size, std::align_val_t align) {
  CountNew(size);
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds up to a multiple of the alignment for aligned_alloc: with a = 64, size 100 gives 163 /
  // 64 * 64 = 128, while size 0 gives 0 and then becomes 64.
  std::size_t rounded = (size + a - 1) / a * a;
  if (rounded == 0) rounded = a;
  for (;;) {
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

namespace alloc_count {

void Track(bool on) { t_tracking = on; }
Counts Now() { return Counts{t_news, t_mallocs}; }
void Trace(bool on, int limit) {
  g_trace = on;
  g_traceLeft = limit;
}

}  // namespace alloc_count

extern "C" {
void* malloc(std::size_t size) {
  if (t_tracking) ++t_mallocs;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  if (t_tracking) ++t_mallocs;
  return __libc_calloc(count, size);
}
void* realloc(void* ptr, std::size_t size) {
  if (t_tracking) ++t_mallocs;
  return __libc_realloc(ptr, size);
}
void free(void* ptr) { __libc_free(ptr); }
}

void* operator new(std::size_t size) { return NewOrThrow(size); }
void* operator new[](std::size_t size) { return NewOrThrow(size); }
// Uses the throwing path so the call is counted and handlers run, then turns failure into null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return NewOrThrow(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return NewOrThrow(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return AlignedNewOrThrow(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AlignedNewOrThrow(size, align); }

void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
