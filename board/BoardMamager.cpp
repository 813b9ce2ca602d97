/*
 * Creates the backdrop cells of the well and the preview, and caches the position of each well
 * cell.
 */
#include "board/BoardMamager.h"

#include "engine/Log.h"

void BoardMamager::Init() {
  if (!grid || !nextGrid) {
    engine::Log::Error("BoardMamager: the well or the preview container is missing from the scene");
    return;
  }
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 20; ++y) {
      tilePositions[x][y] = CalculatePosition(x, y);
      if (engine::GameObject* cell = engine::Instantiate(tileOrginal, grid.get()))
        cell->localPosition({tilePositions[x][y].x, tilePositions[x][y].y, 0.f});
    }
  // Reuses the positions cached above, so it must follow the well's loop.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y)
      if (engine::GameObject* cell = engine::Instantiate(tileOrginal, nextGrid.get()))
        cell->localPosition({tilePositions[x][y].x, tilePositions[x][y].y, 0.f});
}
