#pragma once
#include <array>
#include <cstdint>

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

}  // namespace rules
