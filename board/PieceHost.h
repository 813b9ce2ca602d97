#pragma once
#include <vector>

#include "engine/Ref.h"
#include "rules/Random.h"
#include "rules/Well.h"

class BaseTile;

// What a piece needs of the game it falls in: the well, the landed pieces, the fall speed, the
// drop and row flags, and what a landing leads to. The game's controller is the host; the board
// reaches it only through this.
class PieceHost {
 public:
  // The host of the scene being played, or null.
  static PieceHost* Current() { return current_; }

  virtual rules::Well& Well() = 0;
  virtual std::vector<engine::Ref<BaseTile>>& LandedPieces() = 0;
  virtual float FallSecondsPerRow() const = 0;
  virtual bool QuickDropping() const = 0;
  virtual void QuickDropping(bool value) = 0;
  virtual void RowsBlinking(bool value) = 0;
  virtual bool QuickDropOption() const = 0;
  virtual rules::RandomStream& GameRandom() = 0;
  virtual bool IsGameOver() const = 0;
  virtual void GameOver() = 0;
  virtual void DeleteRow(int row) = 0;
  // Adds a landing's points; true when they completed a level.
  virtual bool ScoreLanding(int points) = 0;
  // The landing is over and the board settled: the next piece, unless the game has ended.
  virtual void NextPiece() = 0;

 protected:
  PieceHost() { current_ = this; }
  ~PieceHost() {
    if (current_ == this) current_ = nullptr;
  }
  PieceHost(const PieceHost&) = delete;
  PieceHost& operator=(const PieceHost&) = delete;

 private:
  static inline PieceHost* current_ = nullptr;
};
