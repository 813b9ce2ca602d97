#pragma once
#include <cstdint>

// Heap use of the calling thread, counted by the replaced global operator new and by malloc
// interposed in this program. Only the thread that called Track(true) is counted, so SDL's or
// SQLite's own threads do not blur a frame's figure.
namespace alloc_count {

struct Counts {
  std::uint64_t news = 0;     // operator new / new[] calls
  std::uint64_t mallocs = 0;  // malloc / calloc / realloc calls, C libraries included
};

void Track(bool on);
Counts Now();

// Prints a stack for each counted operator new while on (at most `limit` of them): finds what
// allocates in a frame that should not.
void Trace(bool on, int limit = 20);

}  // namespace alloc_count
