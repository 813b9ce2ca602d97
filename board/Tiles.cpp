// The shapes come from the rules' tables; the order of the offsets in a state fixes which child
// cell each belongs to.
#include "board/TileI.h"
#include "board/TileL.h"
#include "board/TileLL.h"
#include "board/TileSquare.h"
#include "board/TileT.h"
#include "board/TileZ.h"
#include "board/TileZZ.h"

void TileL::InitShape() { SetShape(rules::PieceKind::L); }
void TileLL::InitShape() { SetShape(rules::PieceKind::LL); }
void TileT::InitShape() { SetShape(rules::PieceKind::T); }
void TileZ::InitShape() { SetShape(rules::PieceKind::Z); }
void TileZZ::InitShape() { SetShape(rules::PieceKind::ZZ); }
void TileI::InitShape() { SetShape(rules::PieceKind::I); }
void TileSquare::InitShape() { SetShape(rules::PieceKind::Square); }
