#pragma once
#include <array>

namespace rules {

// The well's occupancy, [x][y] from the floor: rows 0..19 hold cells, 20..24 stay open above it.
inline constexpr int kWellWidth = 10;
inline constexpr int kWellHeight = 20;
inline constexpr int kWellRows = 25;
using Well = std::array<std::array<bool, kWellRows>, kWellWidth>;

inline bool OnBoard(int x, int y) { return x >= 0 && x < kWellWidth && y >= 0 && y < kWellRows; }
inline bool IsFree(const Well& well, int x, int y) { return OnBoard(x, y) && !well[static_cast<unsigned>(x)][static_cast<unsigned>(y)]; }

// Every cell of a piece with these offsets, origin at (x, y), is free. Cells: anything with x and y.
template <class Cells>
bool Fits(const Well& well, int x, int y, const Cells& cells) {
  for (const auto& c : cells)
    if (!IsFree(well, x + c.x, y + c.y)) return false;
  return true;
}

// Index of the first offset whose cell is not free, or -1.
template <class Cells>
int FirstBlocked(const Well& well, int x, int y, const Cells& cells) {
  int i = 0;
  for (const auto& c : cells) {
    if (!IsFree(well, x + c.x, y + c.y)) return i;
    ++i;
  }
  return -1;
}

// A cell in the top row of the well ends the game.
inline bool TopRowTaken(const Well& well) {
  for (const auto& column : well)
    if (column[kWellHeight - 1]) return true;
  return false;
}

// The full rows of the well, lowest first, appended to `rows` (anything with push_back(int)).
template <class Rows>
void FindFullRows(const Well& well, Rows& rows) {
  for (int y = 0; y < kWellHeight; ++y) {
    bool full = true;
    for (int x = 0; x < kWellWidth && full; ++x) full = well[static_cast<unsigned>(x)][static_cast<unsigned>(y)];
    if (full) rows.push_back(y);
  }
}

// Removes a row: everything above it comes down one, the top row comes in empty.
inline void DeleteRow(Well& well, int row) {
  if (row > kWellRows - 1) return;
  for (int i = row < 0 ? 0 : row; i <= kWellRows - 1; ++i)
    for (auto& column : well) column[static_cast<unsigned>(i)] = i < kWellRows - 1 ? column[static_cast<unsigned>(i + 1)] : false;
}

}  // namespace rules
