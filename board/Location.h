#pragma once
#include <cstdint>
#include <string>

// A board cell (column x, row y) or a cell offset from a piece's origin; negative offsets are normal.
struct Location {
  int32_t x = 0;
  int32_t y = 0;

  Location() = default;
  Location(int32_t x_, int32_t y_) : x(x_), y(y_) {}

  void SetX(int32_t value) { x = value; }
  void SetY(int32_t value) { y = value; }
  std::string ToString() const;

  friend bool operator==(const Location& a, const Location& b) { return a.x == b.x && a.y == b.y; }
};
