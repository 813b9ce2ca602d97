#pragma once
#include <array>
#include <functional>

#include "board/Location.h"
#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "services/SingletonMono.h"

// The board's geometry, its never-changing backdrop cells, and the board-wide fill effect.
class BoardManager : public SingletonMono<BoardManager> {
 public:
  static constexpr int WIDTH = 10;
  static constexpr int HEIGHT = 25;  // the well plus the hidden band above it
  static constexpr int TILE_SIZE = 25;

  // Local position of every well cell, [x][y].
  std::array<std::array<engine::Vec2, 20>, 10> tilePositions{};
  engine::Template backdropCellTemplate;      // backdrop cell
  engine::Template blockCellTemplate;  // block cell: pieces, pre-filled cells, effect, title picture
  engine::Ref<engine::GameObject> grid;
  engine::Ref<engine::GameObject> gridLoading;
  engine::Ref<engine::GameObject> nextGrid;
  engine::Ref<engine::GameObject> mainViewGrid;
  engine::RoutineHandle effectRoutine;

  static bool IsValidLocationOfTile(int x, int y) { return x >= 0 && x <= 9 && y >= 0 && y <= 24; }
  static bool IsValidLocationOfTile(const Location& l) { return IsValidLocationOfTile(l.x, l.y); }
  static engine::Vec2 CalculatePosition(int x, int y) {
    return {static_cast<float>(x * TILE_SIZE) / 100.f, static_cast<float>(y * TILE_SIZE) / 100.f};
  }
  static engine::Vec2 CalculatePosition(const Location& l) { return CalculatePosition(l.x, l.y); }
  // Defined for well cells only (x 0..9, y 0..19).
  engine::Vec2 GetPosition(int x, int y) const { return tilePositions[x][y]; }
  engine::Vec2 GetPosition(const Location& l) const { return GetPosition(l.x, l.y); }

  // Builds the position cache and the backdrop of the well and the preview.
  void Init();

  // The fill effect: fills the well row by row from the floor, calls onFillFull, empties it from
  // the top, calls onComplete. Either action may be empty.
  using Action = std::function<void()>;
  void FillFullTileEffect(float timeWait, Action OnFillFull, Action OnComplete);
  engine::Routine FullTileEffect(float timeWait, Action OnFillFull, Action OnComplete);
  // The level-up fill, drawn from the rules' steps: 0..19 fill a row each from the floor,
  // 20..39 empty one each from the top.
  void LevelEffectStep(int step);
  // Stops the running effect (and whatever alsoStop stops with it) and removes every effect's cells.
  void StopFullFillEffect();
  Action alsoStop;  // the scene sets it: the title animation that follows an effect

 private:
  std::array<std::array<engine::Ref<engine::GameObject>, 10>, 20> levelEffectCells_{};
};
