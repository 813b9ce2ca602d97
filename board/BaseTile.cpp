#include "board/BaseTile.h"

#include <algorithm>

#include "board/BoardManager.h"
#include "engine/Drawable.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "services/AudioManager.h"
#include "board/PieceHost.h"
#include "rules/Well.h"

namespace {

void PlaySFX(SFXType type) { AudioManager::instance()->PlaySFX(type); }

engine::Vec3 At(const Location& l) {
  engine::Vec2 p = BoardManager::CalculatePosition(l);
  return {p.x, p.y, 0.f};
}

PieceHost& Host() { return *PieceHost::Current(); }
const rules::Well& Well() { return Host().Well(); }

}  // namespace

// ---------------------------------------------------------------- shape and placement

void BaseTile::SetShape(rules::PieceKind kind) {
  const rules::Shape& shape = rules::ShapeOf(kind);
  rotationStates.clear();
  for (int i = 0; i < shape.count; ++i) {
    std::vector<Location>& state = rotationStates.emplace_back();
    for (const rules::Cell& c : shape.states[static_cast<size_t>(i)]) state.emplace_back(c.x, c.y);
  }
  cellOffsets = rotationStates.front();
}

void BaseTile::Init(Location at) {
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

bool BaseTile::IsFree(int x, int y) const { return rules::IsFree(Well(), x, y); }

// Whether the next state fits where the piece is; turns it when it does.
bool BaseTile::TryRotateInPlace() {
  if (rotationStates.size() < 4) return false;  // cell groups do not turn
  const int next = rotationIndex == 3 ? 0 : rotationIndex + 1;
  if (!rules::Fits(Well(), location.x, location.y, rotationStates[static_cast<size_t>(next)])) return false;
  rotationIndex = next;
  cellOffsets = rotationStates[static_cast<size_t>(next)];  // same size: no allocation
  Redraw();
  return true;
}

void BaseTile::Rotate() {
  if (isLockLeftAndRight || rotationStates.size() < 4 || !rules::IsPieceKind(static_cast<int>(type))) return;
  const rules::Turn turn =
      rules::TurnOf(Well(), static_cast<rules::PieceKind>(type), {location.x, location.y}, rotationIndex);
  if (!turn.turned) return;
  if (turn.at.x != location.x || turn.at.y != location.y) SetLocation({turn.at.x, turn.at.y});
  rotationIndex = turn.state;
  cellOffsets = rotationStates[static_cast<size_t>(rotationIndex)];
  Redraw();
}

void BaseTile::SetRotation(int k) {
  if (k < 0 || static_cast<size_t>(k) >= rotationStates.size() || !rules::IsPieceKind(static_cast<int>(type))) return;
  const rules::SpawnPlacement placed =
      rules::SpawnStateOf(Well(), static_cast<rules::PieceKind>(type), {location.x, location.y}, k);
  if (placed.at.x != location.x || placed.at.y != location.y) SetLocation({placed.at.x, placed.at.y});
  rotationIndex = placed.state;
  for (size_t i = 0; i < cellOffsets.size() && i < placed.cells.size(); ++i) cellOffsets[i] = {placed.cells[i].x, placed.cells[i].y};
  if (placed.complete) Refresh();  // shown flags are the fall loop's first step
}

// ---------------------------------------------------------------- movement

bool BaseTile::canMoveLeft() const { return rules::Fits(Well(), location.x - 1, location.y, cellOffsets); }
bool BaseTile::canMoveRight() const { return rules::Fits(Well(), location.x + 1, location.y, cellOffsets); }
bool BaseTile::canMoveDown() const { return rules::Fits(Well(), location.x, location.y - 1, cellOffsets); }

engine::Routine BaseTile::Sideways(int step, const char* name, double firstDelay, bool BaseTile::*pressed) {
  if (isLockLeftAndRight) co_return;
  bool isSpeed = false;
  for (;;) {
    if (!(step < 0 ? canMoveLeft() : canMoveRight())) break;
    SetLocation({location.x + step, location.y});
    PlaySFX(SFXType::Move);
    if (isSpeed) {
      co_await engine::WaitForSeconds(speedMoveLeftRight);
    } else {
      isSpeed = true;
      co_await engine::WaitForSeconds(firstDelay);
    }
  }
  if (!(this->*pressed)) co_return;
  co_await engine::NextFrame();
  if (!isStart) {
    // Held against a wall or a stack: the fall goes on once per press, one interval from now.
    isStart = true;
    StartCoroutine(ResumeFallAfter(speed * Host().FallSecondsPerRow()));
  }
  // A fresh routine tries again next frame and waits the first delay when it gets through.
  StartCoroutine(name, step < 0 ? Left() : Right());
}

engine::Routine BaseTile::Left() { return Sideways(-1, kLeft, rules::timing::kFirstRepeatLeft, &BaseTile::IsPressBtnLeft); }
engine::Routine BaseTile::Right() { return Sideways(+1, kRight, rules::timing::kFirstRepeatRight, &BaseTile::IsPressBtnRight); }

void BaseTile::MoveLeft() {
  if (isLockLeftAndRight) return;
  IsPressBtnLeft = true;
  isStart = false;
  StopAllCoroutines();
  StartCoroutine(kLeft, Left());
}

void BaseTile::StopMoveLeft() {
  if (isLockLeftAndRight) return;
  IsPressBtnLeft = false;
  StopAllCoroutines();
  StartCoroutine(ResumeFallAfter(rules::timing::kRelease));
}

void BaseTile::MoveRight() {
  if (isLockLeftAndRight) return;
  IsPressBtnRight = true;
  isStart = false;
  StopAllCoroutines();
  StartCoroutine(kRight, Right());
}

void BaseTile::StopMoveRight() {
  if (isLockLeftAndRight) return;
  IsPressBtnRight = false;
  StopAllCoroutines();
  StartCoroutine(ResumeFallAfter(rules::timing::kRelease));
}

void BaseTile::MoveDown() {
  if (isLockLeftAndRight) return;
  StopAllCoroutines();
  float fall = Host().FallSecondsPerRow();
  // At 0.04 s a row and faster the soft drop only restarts the fall.
  if (fall > SPEED_FAST) speed = SPEED_FAST / fall;
  PlaySFX(SFXType::Move);
  StartCoroutine(kFallAndLand, FallAndLand());
}

void BaseTile::StopMoveDown() { speed = SPEED_DEFAULT; }

void BaseTile::FastMoveDown() {
  if (isLockLeftAndRight) return;
  Host().QuickDropping(true);
  StopAllCoroutines();
  speed = 0.f;
  PlaySFX(SFXType::InGround);
  StartCoroutine(kFallAndLand, FallAndLand());  // descends and lands inside this call
}

void BaseTile::UpdateFilledFlag() {
  if (cellOffsets.empty()) return;
  PieceHost& game = Host();
  for (const Location& c : cellOffsets) {
    int x = location.x + c.x, y = location.y + c.y;
    if (y < 20) {
      if (x >= 0 && x <= 9 && y >= 0) game.Well()[x][y] = true;
    } else {
      game.GameOver();  // ends the game only when row 19 is taken
    }
  }
  game.LandedPieces().emplace_back(this);
}

// ---------------------------------------------------------------- the fall loop

void BaseTile::Start() {
  // A command delivered before this first frame has already taken the piece over (and a quick
  // drop has already landed it); a second fall loop would land it twice.
  if (isLockLeftAndRight || engine::Scheduler::Get().Count(this) > 0) return;
  StartCoroutine(kFallAndLand, FallAndLand());
}

engine::Routine BaseTile::ResumeFallAfter(float timeWait) {
  co_await engine::WaitForSeconds(timeWait);
  StopCoroutine(kFallAndLand);
  StartCoroutine(kFallAndLand, FallAndLand());
}

void BaseTile::CalculateRowMatch() {
  rowMatch.clear();
  rules::FindFullRows(Well(), rowMatch);
}

void BaseTile::TintRows(float alpha) {
  for (size_t r = rowMatch.size(); r-- > 0;) {
    const int row = rowMatch[r];
    for (const auto& ref : Host().LandedPieces()) {
      BaseTile* t = ref.get();
      if (!t) continue;
      engine::GameObject* o = t->gameObject();
      for (size_t i = std::min(t->cellOffsets.size(), o->childCount()); i-- > 0;) {
        if (t->location.y + t->cellOffsets[i].y != row) continue;
        if (auto* sprite = o->GetChild(i)->GetComponent<engine::SpriteRenderer>())
          sprite->color({1.f, 1.f, 1.f, alpha});
      }
    }
  }
}

// Highest row first, so the lower full rows keep their indices.
void BaseTile::RemoveFullRows() {
  for (size_t r = rowMatch.size(); r-- > 0;) {
    const int row = rowMatch[r];
    std::vector<engine::Ref<BaseTile>>& landed = Host().LandedPieces();
    for (size_t k = landed.size(); k-- > 0;) {
      BaseTile* t = landed[k].get();
      if (!t) continue;
      engine::GameObject* o = t->gameObject();
      for (size_t i = t->cellOffsets.size(); i-- > 0;) {
        if (t->location.y + t->cellOffsets[i].y != row) continue;
        if (i < o->childCount()) engine::DestroyImmediate(o->GetChild(i));
        t->cellOffsets.erase(t->cellOffsets.begin() + static_cast<std::ptrdiff_t>(i));  // cell and offset leave together
      }
    }
    Host().DeleteRow(row);
  }
}

engine::Routine BaseTile::FallAndLand() {
  ApplyHiddenRows();
  // The first row comes at once, but never while time stands still: a piece that appears in a
  // paused game (a restored one, or one spawned as the pause came) keeps its place until it goes on.
  while (engine::Time::timeScale() == 0.f) co_await engine::NextFrame();
  while (canMoveDown()) {
    SetLocation({location.x, location.y - 1});
    ApplyHiddenRows();
    if (Host().QuickDropping()) continue;  // a quick drop does not wait
    if (!canMoveDown() && !canMoveLeft() && !canMoveRight()) isLockLeftAndRight = true;
    co_await engine::WaitForSeconds(speed * Host().FallSecondsPerRow());
  }

  // Landing.
  IsPressBtnLeft = false;
  IsPressBtnRight = false;
  isLockLeftAndRight = true;
  StopCoroutine(kLeft);
  StopCoroutine(kRight);
  UpdateFilledFlag();
  CalculateRowMatch();
  if (Host().IsGameOver()) {
    Host().GameOver();
    co_return;
  }

  if (IsMatch()) {
    Host().RowsBlinking(true);
    PlaySFX(SFXType::Score);
    for (float alpha : {0.f, 1.f, 0.f, 1.f}) {
      TintRows(alpha);
      co_await engine::WaitForSeconds(EFFECT_TIME);
    }
    RemoveFullRows();
  } else if (!Host().QuickDropOption()) {
    PlaySFX(SFXType::Move);
  }

  const bool isLevelUp = AddLandingScore();
  co_await engine::WaitForSeconds(EFFECT_TIME);

  for (const auto& ref : Host().LandedPieces())
    if (BaseTile* t = ref.get()) t->Refresh();
  co_await engine::WaitForSeconds(rules::timing::kSettle);

  if (isLevelUp) {
    BoardManager* board = BoardManager::instance();
    board->effectRoutine = board->StartCoroutine(board->FullTileEffect(rules::timing::kLevelEffectStep, nullptr, &BaseTile::SpawnNext));
  } else {
    SpawnNext();
  }
}

bool BaseTile::AddLandingScore() {
  return Host().ScoreLanding(PointsForRows(rowMatch.size()));
}

void BaseTile::SpawnNext() {
  if (PieceHost* game = PieceHost::Current()) game->NextPiece();
}
