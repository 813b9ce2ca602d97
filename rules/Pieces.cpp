/*
 * Holds the offset tables of the pieces and works out where a turn or a spawn leaves a piece in a
 * given well. Both take a state's offsets from the tables, test the cells against the well and may
 * move the origin sideways when a wall is in the way. Nothing is stored here: the caller has to
 * keep the origin and state that come back.
 */
#include "rules/Pieces.h"

#include <cstddef>

namespace rules {
namespace {

constexpr PieceState kSquare = {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};

// By kind value 0..6.
constexpr Shape kShapes[kPieceKinds] = {
    // L
    {{{{{{0, 0}, {0, 1}, {0, -1}, {-1, -1}}},
       {{{0, 0}, {1, 0}, {-1, 0}, {1, -1}}},
       {{{-1, -1}, {-1, -2}, {-1, 0}, {0, 0}}},
       {{{0, -1}, {-1, -1}, {1, -1}, {-1, 0}}}}},
     4},
    // LL
    {{{{{{0, 0}, {0, 1}, {0, -1}, {1, -1}}},
       {{{1, 0}, {0, 0}, {2, 0}, {2, 1}}},
       {{{1, 0}, {1, -1}, {1, 1}, {0, 1}}},
       {{{1, 1}, {2, 1}, {0, 1}, {0, 0}}}}},
     4},
    // Z
    {{{{{{0, 0}, {-1, 0}, {0, -1}, {1, -1}}},
       {{{-1, 0}, {-1, -1}, {0, 0}, {0, 1}}},
       {{{0, 0}, {-1, 0}, {0, -1}, {1, -1}}},
       {{{-1, 0}, {-1, -1}, {0, 0}, {0, 1}}}}},
     4},
    // ZZ
    {{{{{{0, 0}, {1, 0}, {0, -1}, {-1, -1}}},
       {{{-1, 0}, {-1, -1}, {0, -1}, {0, -2}}},
       {{{0, 0}, {1, 0}, {0, -1}, {-1, -1}}},
       {{{-1, 0}, {-1, -1}, {0, -1}, {0, -2}}}}},
     4},
    // T
    {{{{{{0, 0}, {0, 1}, {1, 0}, {-1, 0}}},
       {{{0, 0}, {-1, 0}, {0, -1}, {0, 1}}},
       {{{0, 0}, {0, -1}, {-1, 0}, {1, 0}}},
       {{{0, 0}, {1, 0}, {0, -1}, {0, 1}}}}},
     4},
    // Square
    {{{kSquare, kSquare, kSquare, kSquare, kSquare}}, 5},
    // I
    {{{{{{0, 0}, {0, -1}, {0, -2}, {0, -3}}},
       {{{0, 0}, {-1, 0}, {1, 0}, {2, 0}}},
       {{{0, 0}, {0, -1}, {0, -2}, {0, -3}}},
       {{{0, 0}, {-1, 0}, {1, 0}, {2, 0}}}}},
     4},
};

// Rows follow PieceKind's values. LL, for example, has state 3 at origin (4, 19), which covers (5,
// 20), (6, 20), (4, 20) and (4, 19).
constexpr Placement kPlacements[kPieceKinds] = {
    {{4, 20}, 1, 1, {1, 1}},   // L
    {{4, 19}, 3, 3, {0, 0}},   // LL
    {{4, 20}, -1, 0, {1, 1}},  // Z
    {{4, 20}, -1, 0, {1, 1}},  // ZZ
    {{4, 20}, 2, 2, {1, 1}},   // T
    {{4, 19}, -1, 0, {1, 0}},  // Square
    {{4, 20}, 1, 1, {1, 1}},   // I
};

}  // namespace

// There is no range check, so a plain number has to pass IsPieceKind before it is cast to a kind.
const Shape& ShapeOf(PieceKind kind) { return kShapes[static_cast<int>(kind)]; }
const Placement& PlacementOf(PieceKind kind) { return kPlacements[static_cast<int>(kind)]; }

namespace {
int NextState(int state) { return state == 3 ? 0 : state + 1; }
}  // namespace

Turn TurnOf(const Well& well, PieceKind kind, Cell at, int state) {
  const Shape& shape = ShapeOf(kind);
  const int next = NextState(state);
  const PieceState& turned = shape.states[static_cast<std::size_t>(next)];
  const PieceState& now = shape.states[static_cast<std::size_t>(state)];
  const int blocked = FirstBlocked(well, at.x, at.y, turned);
  if (blocked < 0) return {true, at, next};
  const Cell offset = turned[static_cast<std::size_t>(blocked)];
  const int over = at.x + offset.x - 9;
  auto fitsLeft = [&](int x) { return Fits(well, x - 1, at.y, now); };
  // The push also needs room for the unturned piece one column to the left, not just for the
  // turned one at its new place.
  if (over >= 1 && fitsLeft(at.x)) {
    const int x = at.x - over;
    if (Fits(well, x, at.y, turned)) return {true, {x, at.y}, next};
    if (kind == PieceKind::I && fitsLeft(x) && Fits(well, x - 1, at.y, turned)) return {true, {x - 1, at.y}, next};
  } else if (at.x + offset.x < 0 && Fits(well, at.x + 1, at.y, now)) {
    if (Fits(well, at.x + 1, at.y, turned)) return {true, {at.x + 1, at.y}, next};
  }
  return {false, at, state};
}

// k must index a real state; a Placement's spawnState of -1 can't be passed on.
SpawnPlacement SpawnStateOf(const Well& well, PieceKind kind, Cell at, int k) {
  const Shape& shape = ShapeOf(kind);
  SpawnPlacement p;
  p.at = at;
  p.state = k;
  p.cells = shape.states[static_cast<std::size_t>(k)];
  for (const Cell& offset : p.cells) {
    // Fits can hold one column to the left only if this cell is exactly one past the wall, so the
    // new origin is that same column and all four cells are already tested there.
    if (p.at.x + offset.x - 9 >= 1 && Fits(well, p.at.x - 1, p.at.y, p.cells)) p.at = {9 - offset.x, p.at.y};
    if (!IsFree(well, p.at.x + offset.x, p.at.y + offset.y)) {
      p.cells = shape.states[static_cast<std::size_t>(k == 0 ? shape.count - 1 : k - 1)];
      p.complete = false;
      return p;
    }
  }
  return p;
}

}  // namespace rules
