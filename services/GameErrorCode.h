#pragma once
#include <cstdint>

// The `code` of a server answer: anything else is an error code of its own.
struct GameErrorCode {
  static constexpr int32_t OK = 0;
  static constexpr int32_t FAILED = 1;
};
