// The game's rules and their view: the scene hands rules::Game the frame's clocks and the pieces'
// commands where the engine's frame has them, and turns what it reports into cells, digits,
// sounds and effects. Nothing here decides when a piece falls, lands or clears rows.
#include <string_view>

#include "board/BaseTile.h"
#include "board/BoardManager.h"
#include "board/SaveTile.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "services/AudioManager.h"
#include "session/GameManager.h"

namespace {

void PlaySFX(SFXType type) { AudioManager::instance()->PlaySFX(type); }

rules::Game::TimerName TimerNamed(std::string_view name) {
  if (name == BaseTile::kFallAndLand) return rules::Game::TimerName::Fall;
  if (name == BaseTile::kLeft) return rules::Game::TimerName::Left;
  if (name == BaseTile::kRight) return rules::Game::TimerName::Right;
  return rules::Game::TimerName::None;
}

// A piece as the view holds it, for the rules to take as placed.
rules::Game::Placed PlacedOf(const BaseTile& view) {
  rules::Game::Placed placed;
  placed.kind = static_cast<rules::PieceKind>(view.type);
  placed.at = {view.location.x, view.location.y};
  placed.state = view.rotationIndex;
  placed.cells.reserve(view.cellOffsets.size());
  for (const Location& c : view.cellOffsets) placed.cells.push_back({c.x, c.y});
  placed.speed = view.speed;
  placed.locked = view.isLockLeftAndRight;
  return placed;
}

}  // namespace

rules::Settings GameManager::RulesSettings() const {
  rules::Settings s;
  s.startLevel = Level();
  s.speedLevel = LevelSpeed();
  s.autoLevelUp = AutoLevelUp();
  s.quickDown = QuickDown();
  return s;
}

// The rules wait on the engine's own clocks, so a wait ends in the frame an engine routine's would.
void GameManager::FollowClock() {
  rules_.FollowClock(engine::Time::frameCount(), engine::Time::time(), engine::Time::realtimeSinceStartup(),
                     engine::Time::timeScale());
}

engine::Routine GameManager::RunRules() {
  for (;;) {
    co_await engine::NextFrame();
    FollowClock();
    rules_.RunTimers();
    ShowRules();
  }
}

BaseTile* GameManager::ShownPiece(int piece) const {
  if (piece < 0 || static_cast<size_t>(piece) >= shown_.size()) return nullptr;
  return shown_[static_cast<size_t>(piece)].get();
}

// A piece placed by hand (a test's, a restored game's, one the controller makes outside the
// rules' spawn) joins the rules as it is the first time it is started or commanded.
int GameManager::Adopt(BaseTile& view) {
  if (view.RulesPiece() >= 0 && view.RulesGame() == rulesGame_) return view.RulesPiece();
  if (!rules::IsPieceKind(static_cast<int>(view.type))) return -1;
  rules::Game::Placed placed = PlacedOf(view);
  placed.inPlay = gameState == GameState::Playing || gameState == GameState::Pause;
  placed.paused = gameState == GameState::Pause;
  const int id = rules_.Place(placed);
  if (shown_.size() <= static_cast<size_t>(id)) shown_.resize(static_cast<size_t>(id) + 1);
  shown_[static_cast<size_t>(id)] = &view;
  view.ShowRulesPiece(id, rulesGame_);
  return id;
}

void GameManager::Mirror(BaseTile& view, const rules::Piece& piece) {
  view.speed = piece.speed;
  view.IsPressBtnLeft = piece.pressedLeft;
  view.IsPressBtnRight = piece.pressedRight;
  view.isLockLeftAndRight = piece.locked;
  view.isStart = piece.fallOnce;
}

void GameManager::ApplyRules(rules::Command command) {
  FollowClock();
  rules_.Apply(command);
  ShowRules();
}

// The rules' pause, on the screen: the blinking word, and the scene's clock stands with theirs.
void GameManager::ShowPaused(bool paused) {
  if (gameState == (paused ? GameState::Pause : GameState::Playing) && IsPause() == paused) return;
  gameState = paused ? GameState::Pause : GameState::Playing;
  IsPause(paused);
  engine::Time::timeScale(paused ? 0.f : 1.f);
}

void GameManager::PieceStarts(BaseTile& view) {
  if (Adopt(view) < 0) return;
  FollowClock();
  rules_.StartPhase();
  ShowRules();
}

void GameManager::PieceCommand(BaseTile& view, rules::Command command) {
  const int id = Adopt(view);
  if (id < 0) return;
  FollowClock();
  rules_.ApplyTo(id, command);
  Mirror(view, rules_.piece(id));
  ShowRules();
}

void GameManager::PiecePlaced(BaseTile& view) {
  if (view.RulesGame() != rulesGame_ || view.RulesPiece() < 0) return;
  rules_.Replace(view.RulesPiece(), PlacedOf(view));
}

void GameManager::PieceGone(BaseTile& view) {
  if (view.RulesGame() != rulesGame_ || view.RulesPiece() < 0) return;
  rules_.Remove(view.RulesPiece());
  if (static_cast<size_t>(view.RulesPiece()) < shown_.size()) shown_[static_cast<size_t>(view.RulesPiece())] = nullptr;
}

size_t GameManager::PieceRoutines(const BaseTile& view, std::string_view name) const {
  if (view.RulesGame() != rulesGame_ || view.RulesPiece() < 0) return 0;
  return rules_.Running(view.RulesPiece(), TimerNamed(name));
}

// The rules' new piece, made as the controller has always made one: at the spawn place, then
// turned into its spawn state on the same well the rules turned theirs on.
void GameManager::ShowSpawned(int piece) {
  const rules::Piece& p = rules_.piece(piece);
  BaseTile* view = SpawnTile(static_cast<TileType>(p.kind));
  if (shown_.size() <= static_cast<size_t>(piece)) shown_.resize(static_cast<size_t>(piece) + 1);
  shown_[static_cast<size_t>(piece)] = view;
  currentTile = view;
  if (view) view->ShowRulesPiece(piece, rulesGame_);
}

// The pre-filled rows the rules drew at the start, as one group of cells.
void GameManager::ShowGroups() {
  for (int id = 0; id < rules_.pieceCount(); ++id) {
    const rules::Piece& p = rules_.piece(id);
    if (!p.group) continue;
    engine::GameObject* o = engine::Instantiate(dicTile[TileType::Save], baseGrid.get());
    SaveTile* save = o ? o->GetComponent<SaveTile>() : nullptr;
    if (!save) {
      engine::Log::Error("Pre-filled rows could not be made: no SaveTile template");
      continue;
    }
    std::vector<Location> cells;
    cells.reserve(p.cells.size());
    for (const rules::Cell& c : p.cells) cells.emplace_back(c.x, c.y);
    save->Init(std::move(cells));
    tiles.emplace_back(save);
  }
}

void GameManager::ShowRowsTinted(int piece, float alpha) {
  if (piece < 0) return;
  const std::vector<int>& rows = rules_.piece(piece).fullRows;
  for (const auto& ref : tiles)
    if (BaseTile* t = ref.get()) t->TintRows(rows, alpha);
}

// Highest row first, so the lower full rows keep their indices; the rules have done the same to
// the well.
void GameManager::ShowRowsRemoved(int piece) {
  if (piece < 0) return;
  const std::vector<int>& rows = rules_.piece(piece).fullRows;
  for (size_t r = rows.size(); r-- > 0;) {
    for (size_t k = tiles.size(); k-- > 0;)
      if (BaseTile* t = tiles[k].get()) t->RemoveRow(rows[r]);
    for (const auto& ref : tiles)
      if (BaseTile* t = ref.get()) t->LowerAbove(rows[r]);
  }
}

void GameManager::ShowRules() {
  using Kind = rules::Event::Kind;
  // What a shown event leads to (a game over's effects) may reach the rules again: the events
  // stay this loop's.
  if (showing_) return;
  showing_ = true;
  bool scored = false;
  for (size_t i = 0; i < rules_.events().size(); ++i) {
    const rules::Event e = rules_.events()[i];
    BaseTile* view = ShownPiece(e.piece);
    const rules::Piece* piece = view ? &rules_.piece(e.piece) : nullptr;
    switch (e.kind) {
      case Kind::Spawned: ShowSpawned(e.piece); break;
      case Kind::NextDrawn:
        DrawPreview(NextTileType());
        RemoveEmptyTile();
        break;
      case Kind::FallStarted:
        if (view) view->ApplyHiddenRows();
        break;
      case Kind::Moved:
        if (!view) break;
        view->ShowAt({piece->at.x, piece->at.y}, piece->state, piece->cells, false);
        if (e.value == 0) {
          view->ApplyHiddenRows();
        } else {
          PlaySFX(SFXType::Move);
        }
        break;
      case Kind::Rotated:
        if (view) view->ShowAt({piece->at.x, piece->at.y}, piece->state, piece->cells, true);
        break;
      case Kind::SoftDrop: PlaySFX(SFXType::Move); break;
      case Kind::QuickDrop: PlaySFX(SFXType::InGround); break;
      case Kind::Landed:
        landingFilledRows_ = false;
        if (view) {
          view->rowMatch = piece->fullRows;
          if (!view->cellOffsets.empty()) tiles.emplace_back(view);
        }
        break;
      case Kind::RowsFull:
        landingFilledRows_ = true;
        PlaySFX(SFXType::Score);
        ShowRowsTinted(e.piece, 0.f);
        break;
      case Kind::RowsBlink: ShowRowsTinted(e.piece, e.value % 2 == 1 ? 1.f : 0.f); break;
      case Kind::RowsCleared: ShowRowsRemoved(e.piece); break;
      case Kind::Scored:
        // A landing that fills no row is heard, unless the quick drop's own sound covers it.
        if (!landingFilledRows_ && !isQuickDown) PlaySFX(SFXType::Move);
        Score(rules_.score());
        if (AutoLevelUp() == 1) {
          scoreToLevelUp = rules_.pointsToNextSpeed();
          curScoreLevelUp = rules_.pointsTowardNextSpeed();
          scored = true;
        }
        break;
      case Kind::LevelledUp: LevelSpeed(e.value); break;
      case Kind::Settled:
        for (const auto& ref : tiles)
          if (BaseTile* t = ref.get()) t->Refresh();
        break;
      case Kind::LevelEffect: BoardManager::instance()->LevelEffectStep(e.value); break;
      case Kind::Paused: ShowPaused(true); break;
      case Kind::Resumed: ShowPaused(false); break;
      case Kind::GameOver: GameOver(); break;
      default: break;
    }
    if (view && piece) Mirror(*view, *piece);
  }
  if (scored) UpdateLevelUpPercent();
  rules_.ClearEvents();
  showing_ = false;
}
