#pragma once
#include <vector>

#include "board/Location.h"
#include "board/TileType.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "board/PieceHost.h"
#include "rules/Pieces.h"
#include "rules/Scoring.h"
#include "rules/Timing.h"

// A piece: an origin cell and one child block cell per offset in `cellOffsets`, in the same order.
// Falling pieces, landed pieces and pre-filled cell groups are all BaseTiles. A piece shows what
// the rules do with it: its commands go to its game (PieceHost), which moves, lands and clears
// it (rules::Game) and redraws it from there. Placing one by hand (Init, SetLocation, SetRotation)
// is for setting a game up.
class BaseTile : public engine::Component {
 public:
  TileType type = TileType::None;  // set by the piece's template
  Location location;
  // The current offsets; child cell i belongs to cellOffsets[i]. Once the piece has landed this
  // list alone is changed, as rows are removed and lowered.
  std::vector<Location> cellOffsets;
  std::vector<std::vector<Location>> rotationStates;
  int rotationIndex = 0;
  engine::Ref<engine::GameObject> tileTransform;  // the cell Init made last
  // What the rules hold of the piece, as they last showed it.
  float speed = 1.0f;
  static constexpr float SPEED_DEFAULT = 1.0f;
  static constexpr float SPEED_FAST = rules::timing::kSoftDropSecondsPerRow;
  static constexpr float EFFECT_TIME = rules::timing::kBlink;
  std::vector<int> rowMatch;  // the rows its landing completed
  bool IsPressBtnLeft = false;
  bool IsPressBtnRight = false;
  bool isLockLeftAndRight = false;
  bool isStart = false;  // held against a wall: the fall went on once for this press

  // Names of the rules' timers of a piece: its fall and landing, its side moves.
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

  // ---- commands, handed to the game (the rules decide what they do); the moves it would fit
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
  // How many of the rules' timers of this name run for the piece.
  size_t Running(const char* name) const;

  // ---- the view of the rules' piece (the host draws it)
  void Start() override;
  void OnDestroy() override;
  bool IsMatch() const { return !rowMatch.empty(); }
  // Points for the rows one landing completed (the rules' table).
  static int PointsForRows(size_t rows) { return rules::PointsForRows(rows); }
  // The rules' piece this one shows, or -1 while none (a piece placed by hand, until it moves).
  int RulesPiece() const { return rulesPiece_; }
  uint64_t RulesGame() const { return rulesGame_; }
  void ShowRulesPiece(int piece, uint64_t game) {
    rulesPiece_ = piece;
    rulesGame_ = game;
  }
  // Its place and state as the rules have them; a turn (`turned`) takes their cells and redraws.
  void ShowAt(Location at, int state, const std::vector<rules::Cell>& cells, bool turned);
  void ApplyHiddenRows();
  void TintRows(const std::vector<int>& rows, float alpha);
  // Takes the cells of `row` away (cell and offset leave together); lowers the offsets above a
  // removed row (they are drawn there at the next Refresh).
  void RemoveRow(int row);
  void LowerAbove(int row);

 protected:
  // Sets rotationStates to the kind's states and cellOffsets to a copy of the first.
  void SetShape(rules::PieceKind kind);
  PieceHost* Host() const;

 private:
  const rules::Well& WellShown() const;
  void ApplyHiddenRow(size_t i);
  void Redraw();
  void PlaceCell(size_t i);
  void Command(rules::Command command);
  void Placed();
  int rulesPiece_ = -1;
  uint64_t rulesGame_ = 0;
  mutable PieceHost* host_ = nullptr;
};
