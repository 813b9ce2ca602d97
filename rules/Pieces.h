#pragma once
#include <array>
#include <cstdint>

#include "rules/Well.h"

namespace rules {

// A well cell (column x, row y from the floor) or an offset from a piece's origin.
struct Cell {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The seven pieces, numbered as the generator draws them and as saved games store them.
enum class PieceKind : int32_t { L = 0, LL = 1, Z = 2, ZZ = 3, T = 4, Square = 5, I = 6 };
inline constexpr int kPieceKinds = 7;
inline bool IsPieceKind(int value) { return value >= 0 && value < kPieceKinds; }

using PieceState = std::array<Cell, 4>;  // the order of the offsets fixes which cell is which

// A kind's rotation states, turned through in order and back to the first after the last (the
// square lists a fifth, equal state that a turn never reaches).
struct Shape {
  std::array<PieceState, 5> states;
  int count;
};
const Shape& ShapeOf(PieceKind kind);

// Where a kind appears and how the preview shows it.
struct Placement {
  Cell spawn;
  int spawnState;  // -1: the first state as it stands
  int previewState;
  Cell previewOffset;
};
const Placement& PlacementOf(PieceKind kind);


// Where a turn leaves a piece: turned (maybe pushed away from a wall) or as it was.
struct Turn {
  bool turned = false;
  Cell at;
  int state = 0;
};
// A turn blocked by a wall or the stack is tried again shifted away from the right wall (twice
// for the long piece) or the left one; only the first blocked cell decides which.
Turn TurnOf(const Well& well, PieceKind kind, Cell at, int state);

// A new piece put in its spawn state, pushed in from the right wall. Against the stack it keeps
// the offsets of the state before with the index left at the spawn state (complete is false).
struct SpawnPlacement {
  Cell at;
  int state = 0;
  PieceState cells{};
  bool complete = true;
};
SpawnPlacement SpawnStateOf(const Well& well, PieceKind kind, Cell at, int state);

}  // namespace rules
