/*
 * Caches the local position of each well cell and lays the backdrop cells of the well and the
 * preview; with either container missing it logs an error and builds nothing.
 */
#include "board/BoardManager.h"

#include "engine/Log.h"

void BoardManager::Init() {
  if (!grid || !nextGrid) {
    engine::Log::Error("BoardManager: the well or the preview container is missing from the scene");
    return;
  }
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 20; ++y) {
      tilePositions[x][y] = CalculatePosition(x, y);
      if (engine::GameObject* cell = engine::Instantiate(backdropCellTemplate, grid.get()))
        cell->localPosition({tilePositions[x][y].x, tilePositions[x][y].y, 0.f});
    }
  // Must follow the loop above: the 4 by 2 preview reuses the well's cached positions, local to
  // its own container.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y)
      if (engine::GameObject* cell = engine::Instantiate(backdropCellTemplate, nextGrid.get()))
        cell->localPosition({tilePositions[x][y].x, tilePositions[x][y].y, 0.f});
}
