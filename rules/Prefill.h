#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "rules/Random.h"
#include "rules/Scoring.h"

namespace rules {

// The pre-filled rows of a start level, drawn from the game's generator: per row, the number of
// holes, then the columns shuffled; the cells after the first `holes` columns are filled.
// Appends {x, y} to `cells` (anything with push_back of a braced pair).
template <class Cells>
void PrefilledCells(RandomStream& random, int startLevel, Cells& cells) {
  const int rows = PrefilledRows(startLevel);
  for (int y = 0; y < rows; ++y) {
    const int holes = HolesForDraw(random.Range(1, 100));
    std::array<int, 10> columns{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::size_t n = columns.size(); n > 1; --n)
      std::swap(columns[static_cast<std::size_t>(random.Range(0, static_cast<int>(n)))], columns[n - 1]);
    for (std::size_t i = static_cast<std::size_t>(holes); i < columns.size(); ++i) cells.push_back({columns[i], y});
  }
}

}  // namespace rules
