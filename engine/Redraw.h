#pragma once
#include <cstdint>

namespace engine {

// The LCD picture is still most of the time: anything that changes what is drawn marks it,
// and the window loop draws only marked frames.
class Redraw {
 public:
  static void Mark() { ++version_; }
  static uint64_t Version() { return version_; }

 private:
  static inline uint64_t version_ = 1;
};

}  // namespace engine
