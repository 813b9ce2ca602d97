// The board-wide fill effect: the well fills from the floor, then empties from the top.
#include <array>
#include <utility>
#include <vector>

#include "board/BoardManager.h"
#include "engine/Scene.h"

void BoardManager::FillFullTileEffect(float timeWait, Action OnFillFull, Action OnComplete) {
  effectRoutine = StartCoroutine(FullTileEffect(timeWait, std::move(OnFillFull), std::move(OnComplete)));
}

engine::Routine BoardManager::FullTileEffect(float timeWait, Action OnFillFull, Action OnComplete) {
  using Row = std::array<engine::Ref<engine::GameObject>, 10>;
  std::vector<Row> rows;
  rows.reserve(20);
  for (int i = 0; i < 20; ++i) {
    Row& row = rows.emplace_back();
    // Without its container the effect still keeps its timing, so its actions come when expected.
    if (gridLoading)
      for (int x = 0; x < 10; ++x) {
        engine::GameObject* cell = engine::Instantiate(blockCellTemplate, gridLoading.get());
        if (!cell) continue;
        engine::Vec2 p = CalculatePosition(x, i);
        cell->localPosition({p.x, p.y, 0.f});
        row[static_cast<size_t>(x)] = cell;
      }
    co_await engine::WaitForSeconds(timeWait);
  }
  if (OnFillFull) OnFillFull();
  for (int i = 19; i >= 0; --i) {
    for (auto& cell : rows[static_cast<size_t>(i)])
      if (cell) engine::DestroyImmediate(cell.get());
    co_await engine::WaitForSeconds(timeWait);
  }
  if (OnComplete) OnComplete();
}

void BoardManager::LevelEffectStep(int step) {
  if (step < 0 || step >= 40) return;
  if (step < 20) {
    auto& row = levelEffectCells_[static_cast<size_t>(step)];
    if (!gridLoading) return;  // without its container the rules keep the effect's timing alone
    for (int x = 0; x < 10; ++x) {
      engine::GameObject* cell = engine::Instantiate(blockCellTemplate, gridLoading.get());
      if (!cell) continue;
      engine::Vec2 p = CalculatePosition(x, step);
      cell->localPosition({p.x, p.y, 0.f});
      row[static_cast<size_t>(x)] = cell;
    }
    return;
  }
  for (auto& cell : levelEffectCells_[static_cast<size_t>(39 - step)]) {
    if (cell) engine::DestroyImmediate(cell.get());
    cell = nullptr;
  }
}

void BoardManager::StopFullFillEffect() {
  if (alsoStop) alsoStop();
  if (effectRoutine) StopCoroutine(effectRoutine);
  // Cells of every effect still running go, not only those of the one just stopped.
  if (gridLoading)
    for (size_t i = gridLoading->childCount(); i-- > 0;) engine::DestroyImmediate(gridLoading->GetChild(i));
}
