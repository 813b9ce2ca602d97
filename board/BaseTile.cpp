/*
 * Draws a piece as child block cells, child i standing at cellOffsets[i], and passes what happens
 * to it on to its PieceHost. Commands change nothing here: they go to the host, and the result
 * comes back through ShowAt. Placement by hand (SetLocation, TryRotateInPlace, SetRotation)
 * changes the view first and then reports through Placed. Row removal edits the offsets and cells
 * directly. Indices of offsets and children must stay in step, since drawing, hiding and tinting
 * pair them by number.
 */
#include "board/BaseTile.h"

#include <algorithm>

#include "board/BoardManager.h"
#include "engine/Drawable.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "rules/Well.h"

namespace {

// Serves board cells and offsets alike: the mapping is a plain scale of 0.25 per cell with no
// shift, so origin plus offset lands on the board cell. Offset (3, -1) gives (0.75, -0.25).
engine::Vec3 At(const Location& l) {
  engine::Vec2 p = BoardManager::CalculatePosition(l);
  return {p.x, p.y, 0.f};
}

// A piece outside any game (a test's, or one made before the scene is whole) sees an empty well.
const rules::Well& NoWell() {
  static const rules::Well empty{};
  return empty;
}

}  // namespace

PieceHost* BaseTile::Host() const {
  // A null result is not kept, so a piece asked before it has a container looks again next time; a
  // host once found stays for good.
  if (!host_) host_ = PieceHost::Of(gameObject());
  return host_;
}

// ---------------------------------------------------------------- shape and placement

void BaseTile::SetShape(rules::PieceKind kind) {
  const rules::Shape& shape = rules::ShapeOf(kind);
  rotationStates.clear();
  for (int i = 0; i < shape.count; ++i) {
    std::vector<Location>& state = rotationStates.emplace_back();
    for (const rules::Cell& c : shape.states[static_cast<size_t>(i)]) state.emplace_back(c.x, c.y);
  }
  // Needs a kind with at least one state. This is a copy, so later row removal leaves
  // rotationStates whole.
  cellOffsets = rotationStates.front();
}

void BaseTile::Init(Location at) {
  Host();  // known while the piece is in its container (a destroyed one has left it)
  // The location comes before the cells because ApplyHiddenRow reads it for each new one.
  SetLocation(at);
  InitShape();
  for (size_t i = 0; i < cellOffsets.size(); ++i) {
    engine::GameObject* cell = engine::Instantiate(BoardManager::instance()->blockCellTemplate, gameObject());
    if (!cell) return;  // no block cell template: nothing to draw with
    tileTransform = cell;
    cell->localPosition(At(cellOffsets[i]));
    cell->localScale({1.f, 1.f, 1.f});
    ApplyHiddenRow(i);
  }
}

void BaseTile::SetLocation(Location at) {
  location = at;
  if (gameObject()) gameObject()->localPosition(At(at));
  Placed();
}

void BaseTile::PlaceCell(size_t i) {
  engine::GameObject* o = gameObject();
  if (o && i < o->childCount()) o->GetChild(i)->localPosition(At(cellOffsets[i]));
}

void BaseTile::Refresh() {
  for (size_t i = 0; i < cellOffsets.size(); ++i) PlaceCell(i);
}

// Cells that have not yet come down into the well stay hidden.
void BaseTile::ApplyHiddenRow(size_t i) {
  // From an origin of 15 or lower, offsets up to 4 stay within rows 0..19, so there is nothing to
  // hide. Higher up, origin 18 with offset 2 is row 20 and hidden; at origin 17 the same cell is
  // row 19 and shown.
  if (location.y < 16) return;
  engine::GameObject* o = gameObject();
  if (!o || i >= o->childCount() || i >= cellOffsets.size()) return;
  engine::GameObject* cell = o->GetChild(i);
  bool shown = location.y + cellOffsets[i].y < 20;
  if (cell->activeSelf() != shown) cell->SetActive(shown);
}

void BaseTile::ApplyHiddenRows() {
  for (size_t i = 0; i < cellOffsets.size(); ++i) ApplyHiddenRow(i);
}

void BaseTile::Redraw() {
  for (size_t i = 0; i < cellOffsets.size(); ++i) {
    PlaceCell(i);
    ApplyHiddenRow(i);
  }
}

const rules::Well& BaseTile::WellShown() const {
  PieceHost* host = Host();
  return host ? host->Well() : NoWell();
}

// Whether the next state fits where the piece is; turns it when it does.
bool BaseTile::TryRotateInPlace() {
  if (rotationStates.size() < 4) return false;  // cell groups do not turn
  const int next = rotationIndex == 3 ? 0 : rotationIndex + 1;
  // Tested at the present origin with no sideways shift; on failure the piece is left untouched.
  if (!rules::Fits(WellShown(), location.x, location.y, rotationStates[static_cast<size_t>(next)])) return false;
  rotationIndex = next;
  cellOffsets = rotationStates[static_cast<size_t>(next)];  // same size: no allocation
  Redraw();
  Placed();
  return true;
}

void BaseTile::Rotate() {
  if (isLockLeftAndRight || rotationStates.size() < 4) return;
  Command(rules::Command::Rotate);
}

void BaseTile::SetRotation(int k) {
  // The type is checked before the cast below, as a cell group has no PieceKind.
  if (k < 0 || static_cast<size_t>(k) >= rotationStates.size() || !rules::IsPieceKind(static_cast<int>(type))) return;
  const rules::SpawnPlacement placed =
      rules::SpawnStateOf(WellShown(), static_cast<rules::PieceKind>(type), {location.x, location.y}, k);
  // The rules may shift the origin to make the state fit. It is written directly because
  // SetLocation would call Placed while the old cells are still in.
  if (placed.at.x != location.x || placed.at.y != location.y) {
    location = {placed.at.x, placed.at.y};
    if (gameObject()) gameObject()->localPosition(At(location));
  }
  rotationIndex = placed.state;
  for (size_t i = 0; i < cellOffsets.size() && i < placed.cells.size(); ++i) cellOffsets[i] = {placed.cells[i].x, placed.cells[i].y};
  if (placed.complete) Refresh();  // shown flags are the fall's first step
  Placed();
}

// A piece the rules already move follows a placement by hand.
void BaseTile::Placed() {
  if (rulesPiece_ < 0) return;
  if (PieceHost* host = Host()) host->PiecePlaced(*this);
}

// Does not call Placed, so the host's own redraw is not reported back to it as a placement by
// hand. Without a turn, `cells` is ignored and the hidden flags stay as they are; ApplyHiddenRows
// updates those.
void BaseTile::ShowAt(Location at, int state, const std::vector<rules::Cell>& cells, bool turned) {
  if (at.x != location.x || at.y != location.y) {
    location = at;
    if (gameObject()) gameObject()->localPosition(At(at));
  }
  rotationIndex = state;
  if (!turned) return;
  for (size_t i = 0; i < cellOffsets.size() && i < cells.size(); ++i) cellOffsets[i] = {cells[i].x, cells[i].y};
  Redraw();
}

// ---------------------------------------------------------------- commands

bool BaseTile::canMoveLeft() const { return rules::Fits(WellShown(), location.x - 1, location.y, cellOffsets); }
bool BaseTile::canMoveRight() const { return rules::Fits(WellShown(), location.x + 1, location.y, cellOffsets); }
bool BaseTile::canMoveDown() const { return rules::Fits(WellShown(), location.x, location.y - 1, cellOffsets); }

void BaseTile::Command(rules::Command command) {
  if (!rules::IsPieceKind(static_cast<int>(type))) return;  // cell groups take none
  if (PieceHost* host = Host()) host->PieceCommand(*this, command);
}

void BaseTile::MoveLeft() { Command(rules::Command::LeftDown); }
void BaseTile::StopMoveLeft() { Command(rules::Command::LeftUp); }
void BaseTile::MoveRight() { Command(rules::Command::RightDown); }
void BaseTile::StopMoveRight() { Command(rules::Command::RightUp); }
void BaseTile::MoveDown() { Command(rules::Command::DownDown); }
void BaseTile::StopMoveDown() { Command(rules::Command::DownUp); }
void BaseTile::FastMoveDown() { Command(rules::Command::UpDown); }

size_t BaseTile::Running(const char* name) const {
  const PieceHost* host = Host();
  return host ? host->PieceRoutines(*this, name) : 0;
}

// ---------------------------------------------------------------- the view

void BaseTile::Start() {
  if (!rules::IsPieceKind(static_cast<int>(type))) return;
  if (PieceHost* host = Host()) host->PieceStarts(*this);
}

void BaseTile::OnDestroy() {
  if (rulesPiece_ < 0) return;
  if (PieceHost* host = Host()) host->PieceGone(*this);
}

void BaseTile::TintRows(const std::vector<int>& rows, float alpha) {
  engine::GameObject* o = gameObject();
  if (!o) return;
  for (size_t r = rows.size(); r-- > 0;) {
    // The smaller count is the bound because Init may have stopped before every offset got its
    // cell.
    for (size_t i = std::min(cellOffsets.size(), o->childCount()); i-- > 0;) {
      if (location.y + cellOffsets[i].y != rows[r]) continue;
      if (auto* sprite = o->GetChild(i)->GetComponent<engine::SpriteRenderer>()) sprite->color({1.f, 1.f, 1.f, alpha});
    }
  }
}

void BaseTile::RemoveRow(int row) {
  engine::GameObject* o = gameObject();
  // Runs from the last index down, so an erase shifts only entries already visited.
  for (size_t i = cellOffsets.size(); i-- > 0;) {
    if (location.y + cellOffsets[i].y != row) continue;
    if (o && i < o->childCount()) engine::DestroyImmediate(o->GetChild(i));
    cellOffsets.erase(cellOffsets.begin() + static_cast<std::ptrdiff_t>(i));  // cell and offset leave together
  }
}

// The origin stays put and only offsets change: with origin row 5, offset 2 is row 7, and removing
// row 6 makes it offset 1. Given several rows in their original numbering, take the highest first:
// after LowerAbove(3) a cell from row 6 is in row 5, and LowerAbove(5) would miss it.
void BaseTile::LowerAbove(int row) {
  for (Location& cell : cellOffsets)
    if (location.y + cell.y > row) cell.y -= 1;
}
