/*
 * Plain int32_t constants, so they compare with integer codes without a cast; zero is the success
 * value.
 */
#pragma once
#include <cstdint>

// Result codes of the request layer.
struct HTTPErrorCode {
  static constexpr int32_t OK = 0;
  static constexpr int32_t FAILED = 1;
  static constexpr int32_t NOT_FOUND = 2;
  static constexpr int32_t PENDING = 3;
  static constexpr int32_t CLOSED = 4;
  static constexpr int32_t TIME_OUT = 5;
  static constexpr int32_t EXPIRED = 6;
};
