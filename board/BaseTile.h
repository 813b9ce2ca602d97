#pragma once
#include <vector>

#include "board/Location.h"
#include "board/TileType.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "rules/Pieces.h"
#include "rules/Scoring.h"
#include "rules/Timing.h"

// A piece: an origin cell and one child block cell per offset in `cellOffsets`, in the same order.
// Falling pieces, landed pieces and pre-filled cell groups are all BaseTiles.
class BaseTile : public engine::Component {
 public:
  TileType type = TileType::None;  // set by the piece's template
  Location location;
  // The current offsets; child cell i belongs to cellOffsets[i]. Rotation copies a state in here; once
  // the piece has landed this list alone is changed, as rows are removed and lowered.
  std::vector<Location> cellOffsets;
  std::vector<std::vector<Location>> rotationStates;
  int rotationIndex = 0;
  engine::Ref<engine::GameObject> tileTransform;  // the cell Init made last
  float speed = 1.0f;
  static constexpr float SPEED_DEFAULT = 1.0f;
  static constexpr float SPEED_FAST = rules::timing::kSoftDropSecondsPerRow;
  float speedMoveLeftRight = rules::timing::kRepeat;
  static constexpr float EFFECT_TIME = rules::timing::kBlink;
  std::vector<int> rowMatch;
  bool IsPressBtnLeft = false;
  bool IsPressBtnRight = false;
  bool isLockLeftAndRight = false;
  bool isStart = false;

  // Names the routines are started under.
  static constexpr const char* kFallAndLand = "FallAndLand";
  static constexpr const char* kLeft = "Left";
  static constexpr const char* kRight = "Right";

  // ---- shape and placement
  // Builds cellOffsets and rotationStates from the kind's table; touches nothing else, so it works on a
  // piece that is not in the scene.
  virtual void InitShape() {}
  void Init(Location location);
  void SetLocation(Location location);
  void Refresh();
  bool TryRotateInPlace();
  void Rotate();
  void SetRotation(int rotationIndex);

  // The offsets, for the controller's bookkeeping (row removal, the saved game).
  std::vector<Location>& Cells() { return cellOffsets; }
  const std::vector<Location>& Cells() const { return cellOffsets; }

  // ---- movement
  bool canMoveLeft() const;
  bool canMoveRight() const;
  bool canMoveDown() const;
  void MoveLeft();
  void StopMoveLeft();
  void MoveRight();
  void StopMoveRight();
  void MoveDown();
  void StopMoveDown();
  void FastMoveDown();
  void UpdateFilledFlag();
  engine::Routine Left();
  engine::Routine Right();

  // ---- the fall loop
  void Start() override;
  engine::Routine FallAndLand();
  engine::Routine ResumeFallAfter(float timeWait);
  bool IsMatch() const { return !rowMatch.empty(); }
  void CalculateRowMatch();

  // Points for the rows one landing completed (the rules' table).
  static int PointsForRows(size_t rows) { return rules::PointsForRows(rows); }
  // What follows a landing once the board is settled: the next piece, a fresh preview, the
  // emptied pieces dropped. Shared by every piece; skipped once the game has ended, so a
  // level-up effect that outlives a reset cannot put a piece on the wiped board.
  static void SpawnNext();

 protected:
  // Sets rotationStates to the kind's states and cellOffsets to a copy of the first.
  void SetShape(rules::PieceKind kind);

 private:
  bool IsFree(int x, int y) const;
  bool IsFreeOffset(const Location& offset) const { return IsFree(location.x + offset.x, location.y + offset.y); }
  void ApplyHiddenRow(size_t i);
  void ApplyHiddenRows();
  void Redraw();
  void PlaceCell(size_t i);
  engine::Routine Sideways(int step, const char* name, double firstDelay, bool BaseTile::*pressed);
  void TintRows(float alpha);
  void RemoveFullRows();
  bool AddLandingScore();  // true when the points completed a level
};
