#pragma once
#include <vector>

#include "board/BaseTile.h"
#include "board/Location.h"
#include "engine/Routine.h"

// Cells that never fall: the pre-filled rows of a start level and the cells of a restored game.
// Its origin is (0, 0), so its offsets are board cells.
class SaveTile : public BaseTile {
 public:
  // Holds the given board cells.
  void Init(std::vector<Location> cells);
  // Builds the pre-filled rows of a start level, each with one to five holes.
  void Init(int level);

  // Replaces the fall loop: a group waits one frame and never moves.
  void Start() override;

  // Pre-filled rows for a start level: the level itself up to 10, then one more row every two levels, at most 15.
  static int RowsForLevel(int level);
  // Empty cells in a pre-filled row, from a draw r in 1..99.
  static int HolesForDraw(int r);

 private:
  void CreateCells();
  engine::Routine WaitOneFrame();
};
