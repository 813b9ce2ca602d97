#pragma once
#include <cstddef>
#include <string_view>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "rules/Game.h"
#include "rules/Random.h"
#include "rules/Well.h"

class BaseTile;

// What a piece's view needs of the game it shows: the well and the generator, and a way to hand
// on what happens to it (its fall begins, a command, a placement by hand, its end). The game
// decides what follows and redraws the piece from the rules. The game's controller is the host.
class PieceHost {
 public:
  virtual rules::Well& Well() = 0;
  virtual rules::RandomStream& GameRandom() = 0;
  virtual void PieceStarts(BaseTile& piece) = 0;
  virtual void PieceCommand(BaseTile& piece, rules::Command command) = 0;
  virtual void PiecePlaced(BaseTile& piece) = 0;
  virtual void PieceGone(BaseTile& piece) = 0;
  // The piece's timers of one kind the rules are running (by the names BaseTile gives them).
  virtual size_t PieceRoutines(const BaseTile& piece, std::string_view name) const = 0;

  // The host of the container a piece was made in, or null.
  static PieceHost* Of(const engine::GameObject* piece);

 protected:
  PieceHost() = default;
  ~PieceHost() = default;
  PieceHost(const PieceHost&) = delete;
  PieceHost& operator=(const PieceHost&) = delete;
};

// Marks the object pieces are made in with the game they belong to.
class PieceContainer : public engine::Component {
 public:
  PieceHost* host = nullptr;
};

inline PieceHost* PieceHost::Of(const engine::GameObject* piece) {
  for (const engine::GameObject* o = piece; o; o = o->parent())
    if (auto* container = o->GetComponent<PieceContainer>()) return container->host;
  return nullptr;
}
