/*
 * Runs a falling-block game frame by frame as a set of small resumable routines, each held in a
 * Timer that remembers its stage and what it waits for. Commands start, stop or replace the timers
 * of the current piece, and the Fall routine carries that piece down, lands it, clears and scores
 * its rows and leads on to the next spawn. The well decides what fits, while each landed piece
 * keeps its own cells, so both are updated together. A frame is BeginFrame, then Apply for its
 * commands, then EndFrame; a view with its own loop uses FollowClock, StartPhase and RunTimers
 * instead. What happens is appended to events_ in order.
 */
#include "rules/Game.h"

#include <algorithm>
#include <utility>

#include "rules/Prefill.h"
#include "rules/Timing.h"

namespace rules {

using namespace timing;

// Takes the first draw of the generator for the first piece, before Start lets Prefill draw from
// the same stream. A seed gives the same game only while this order of draws is kept. The state
// stays Ready until Start.
Game::Game(uint64_t seed, const Settings& settings) : settings_(settings), random_(seed) {
  speedLevel_ = ClampSpeedLevel(settings.speedLevel);
  secondsPerRow_ = SecondsPerRow(speedLevel_);
  events_.reserve(64);
  unstarted_.reserve(4);
  leaving_.reserve(8);
  landed_.reserve(256);
  timers_.reserve(16);
  freeTimers_.reserve(16);
  DrawNext();
}

// The starting value matters beyond display: waits end at time_ plus a length, and floating-point
// sums round differently from another start, which can move the end of a wait to a neighbouring
// frame.
void Game::SetClocks(double time, double realtime) {
  time_ = time;
  realtime_ = realtime;
}

// Turns the column-first well into one mask per row: cells at x 0 and 3 give 1 + 8 = 9, and a full
// row of ten gives 1023.
std::array<uint16_t, Game::kHeight> Game::WellRows() const {
  std::array<uint16_t, kHeight> rows{};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Filled(x, y)) rows[static_cast<size_t>(y)] |= static_cast<uint16_t>(1u << x);
  return rows;
}

// ---------------------------------------------------------------- frames

void Game::BeginFrame(double seconds) {
  events_.clear();  // a frame's events last until the next frame begins
  if (seconds < 0) seconds = 0;
  // While paused timeScale_ is 0, so the scaled clock stands still and scaled waits freeze, but
  // the real clock and the frame count go on.
  time_ += seconds * timeScale_;
  realtime_ += seconds;
  ++frame_;
}

void Game::EndFrame() {
  // Falls begin before the due timers run. A fall started here is suspended on this same frame, so
  // Due refuses it in the pass that follows and it does not take a second step.
  StartPhase();
  RunTimers();
}

// A piece spawned before it begins to fall, unless a command has already taken it over (a quick
// drop has already landed it).
void Game::StartPhase() {
  for (size_t i = 0; i < unstarted_.size(); ++i) {
    const int id = unstarted_[i];
    Piece& p = pieces_[static_cast<size_t>(id)];
    p.unstarted = false;
    // A side key pressed in the spawn frame has left a live Sideways timer; the fall then starts
    // later, through the Delay that follows a release or a blocked move.
    if (p.destroyed || p.group || p.locked || LiveTimers(id) > 0) continue;
    StartTimer(id, TimerName::Fall, Routine::Fall);
  }
  unstarted_.clear();
}

void Game::RunTimers() {
  // Timers started during this pass join the end; their waits began this frame.
  for (size_t i = 0; i < timers_.size(); ++i)
    if (Due(TimerAt(i))) Resume(TimerAt(i));
  // Emptied pieces go at the end of the frame, with their timers.
  for (int id : leaving_) {
    // The piece is marked, not erased, because ids are indices into pieces_. Its timers stop
    // before Compact so that their places are recycled in this same pass.
    pieces_[static_cast<size_t>(id)].destroyed = true;
    StopAll(id);
  }
  leaving_.clear();
  Compact();
}

// Stands in for BeginFrame but leaves events_ alone, so the caller clears them. The frame number
// has to rise between calls: Due lets no wait end while it is unchanged.
void Game::FollowClock(int64_t frame, double time, double realtime, float timeScale) {
  frame_ = frame;
  time_ = time;
  realtime_ = realtime;
  timeScale_ = timeScale;
}

void Game::Reseed(uint64_t seed) {
  random_.Seed(seed);
  DrawNext();
}

// Everything of the last game but the well and the generator goes; the view has emptied the well.
void Game::ClearPlay(const Settings& settings) {
  settings_ = settings;
  pieces_.clear();
  landed_.clear();
  unstarted_.clear();
  leaving_.clear();
  // Every place goes back to the pool at once, so this must not be reached from inside a timer's
  // step: its place could be handed to a new timer while the step still uses it.
  freeTimers_.insert(freeTimers_.end(), timers_.begin(), timers_.end());
  timers_.clear();
  events_.clear();
  current_ = -1;
  state_ = State::Ready;
  score_ = 0;
  speedLevel_ = ClampSpeedLevel(settings.speedLevel);
  secondsPerRow_ = SecondsPerRow(speedLevel_);
  pointsToNextSpeed_ = 0;
  pointsTowardNextSpeed_ = 0;
  rowsBlinking_ = false;
  quickDropping_ = false;
}

// ClearPlay sets the state to Ready, without which Start would return at once. The clocks, the
// time scale and nextKind_ carry over, so the kind already drawn is the first to spawn.
void Game::NewGame(const Settings& settings) {
  ClearPlay(settings);
  Start();
}

// Leaves the game playing with no current piece, so Apply passes on no piece commands until Place.
// Score and speed progress are zeroed here; saved values must be set after this call, not before.
void Game::Restore(const Settings& settings) {
  ClearPlay(settings);
  state_ = State::Playing;
}

int Game::Place(const Placed& placed) {
  if (placed.inPlay && state_ != State::Playing && state_ != State::Paused)
    state_ = placed.paused ? State::Paused : State::Playing;
  const int id = static_cast<int>(pieces_.size());
  pieces_.emplace_back();
  Replace(id, placed);
  unstarted_.push_back(id);
  current_ = id;
  return id;
}

// Touches neither the timers nor the well: a fall already waiting goes on from the new position at
// its next step. The id is not checked and must be one that is in pieces_.
void Game::Replace(int id, const Placed& placed) {
  Piece& p = pieces_[static_cast<size_t>(id)];
  p.kind = placed.kind;
  p.at = placed.at;
  p.state = placed.state;
  p.cells = placed.cells;
  p.speed = placed.speed;
  p.locked = placed.locked;
}

// The slot and any cells already in the well stay. If the piece was in the middle of its landing,
// stopping its timers also cancels the spawn its fall would have led to.
void Game::Remove(int id) {
  if (id < 0 || static_cast<size_t>(id) >= pieces_.size()) return;
  pieces_[static_cast<size_t>(id)].destroyed = true;
  StopAll(id);
  if (current_ == id) current_ = -1;
}

// Unlike EndGame this needs no taken top row and emits no GameOver. An idle game stays Ready, so
// it can still be started.
void Game::Stop() {
  for (uint32_t i : timers_) StopTimer(timerPool_[i]);
  unstarted_.clear();
  if (state_ != State::Ready) state_ = State::Over;
}

// A row's wait already under way keeps its end time; the new pace counts from the next wait.
void Game::SetSpeedLevel(int level) {
  speedLevel_ = ClampSpeedLevel(level);
  secondsPerRow_ = SecondsPerRow(speedLevel_);
}

size_t Game::Running(int piece, TimerName name) const {
  size_t n = 0;
  for (uint32_t i : timers_) {
    const Timer& t = timerPool_[i];
    if (t.owner == piece && !t.done && !t.stopped && t.name == name) ++n;
  }
  return n;
}

// ---------------------------------------------------------------- timers

void Game::StartTimer(int owner, TimerName name, Routine routine, int count, double delay) {
  uint32_t place;
  if (freeTimers_.empty()) {
    place = static_cast<uint32_t>(timerPool_.size());
    timerPool_.emplace_back();
  } else {
    place = freeTimers_.back();
    freeTimers_.pop_back();
    timerPool_[place] = Timer{};
  }
  // Listed before its first step runs, so a timer which that step starts comes after it in the
  // running order.
  timers_.push_back(place);
  Timer& t = timerPool_[place];
  t.id = nextTimerId_++;
  t.owner = owner;
  t.name = name;
  t.routine = routine;
  t.count = count;
  t.delay = delay;
  Resume(t);  // the first step runs inside the start
}

// Runs one step. A step that returns false must have set a wait, since the wait is cleared here
// and Due never picks up a timer with none. A timer stopped during its own step ends here even if
// the step wanted to go on.
void Game::Resume(Timer& t) {
  t.running = true;
  t.wait = Wait::None;
  const bool over = Run(t);
  t.running = false;
  if (over || t.stopped) {
    t.done = true;
    // kBoard is -1, so a finished timer's owner becomes -2, which matches neither the board nor a
    // piece id.
    t.owner = kBoard - 1;
  }
}

bool Game::Run(Timer& t) {
  switch (t.routine) {
    case Routine::Fall: return RunFall(t);
    case Routine::Delay: return RunDelay(t);
    case Routine::Sideways: return RunSideways(t);
    case Routine::LevelEffect: return RunLevelEffect(t);
  }
  return true;
}

void Game::WaitSeconds(Timer& t, double seconds) {
  t.wait = Wait::Scaled;
  // Counted from the current clock, not from the end of the last wait, so overshoot adds up. With
  // frames of 0.02 s, a 0.05 s wait ends at 0.06, and the next one runs from 0.06 (taking kEpsilon
  // as tiny beside a frame).
  t.until = time_ + seconds;
  t.suspendedFrame = frame_;
}

void Game::WaitFrame(Timer& t) {
  t.wait = Wait::Frame;
  t.until = 0.0;
  t.suspendedFrame = frame_;
}

bool Game::Due(const Timer& t) const {
  if (t.done || t.stopped || t.running) return false;
  // Even a wait of zero seconds lasts until the next frame; this also holds back timers started
  // during the RunTimers pass.
  if (frame_ <= t.suspendedFrame) return false;
  switch (t.wait) {
    // The tolerance lets a wait end in the frame meant for it when the summed frame times fall a
    // hair short of until.
    case Wait::Scaled: return time_ + kEpsilon >= t.until;
    case Wait::Frame: return true;
    case Wait::None: return false;
  }
  return false;
}

void Game::StopTimer(Timer& t) {
  if (t.done || t.stopped) return;
  t.stopped = true;
  // A timer in the middle of its step is only marked; Resume finishes it once the step has
  // returned.
  if (!t.running) {
    t.done = true;
    t.owner = kBoard - 1;
  }
}

void Game::StopNamed(int owner, TimerName name) {
  for (uint32_t i : timers_) {
    Timer& t = timerPool_[i];
    if (t.owner == owner && !t.done && t.name == name) StopTimer(t);
  }
}

void Game::StopAll(int owner) {
  for (uint32_t i : timers_) {
    Timer& t = timerPool_[i];
    if (t.owner == owner && !t.done) StopTimer(t);
  }
}

size_t Game::LiveTimers(int owner) const {
  size_t n = 0;
  for (uint32_t i : timers_) {
    const Timer& t = timerPool_[i];
    if (t.owner == owner && !t.done && !t.stopped) ++n;
  }
  return n;
}

// Closes the gaps in place and keeps the start order, which is the order timers run in: places 3,
// 5, 7 with 5 done become 3, 7, and 5 goes to the free list. It runs after the pass, so no place
// is reused while a step still refers to it.
void Game::Compact() {
  size_t kept = 0;
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timerPool_[timers_[i]].done) {
      freeTimers_.push_back(timers_[i]);
    } else {
      timers_[kept++] = timers_[i];
    }
  }
  timers_.resize(kept);
}

// The fall and landing of one piece.
bool Game::RunFall(Timer& t) {
  const int id = t.owner;
  Piece& p = pieces_[static_cast<size_t>(id)];
  // The stage is where the next step resumes: 0 and 1 begin the fall, 2 descends and lands, 3
  // blinks, 5 settles, 6 brings the next piece. Stage 4 has no case because it never waits; it is
  // the code below the switch, reached by break.
  switch (t.stage) {
    case 0:
      t.stage = 1;
      Emit(Event::Kind::FallStarted, id);
      [[fallthrough]];
    case 1:
      // The first row comes at once, but never while time stands still.
      if (timeScale_ == 0.f) {
        // A frame wait, since frames still count during a pause: the fall looks again each frame
        // until time moves.
        WaitFrame(t);
        return false;
      }
      t.stage = 2;
      [[fallthrough]];
    case 2:
      while (CanMoveDown(p)) {
        --p.at.y;
        Emit(Event::Kind::Moved, id, 0);
        // A quick drop goes through all its rows in this one step, with a Moved event for each.
        if (quickDropping_) continue;
        // A piece that can go neither down nor aside is locked one wait before it lands, so it
        // cannot be turned in that time. One that can still slide stays open to commands, and if
        // it slides off its support the loop finds room and the fall goes on.
        if (!CanMoveDown(p) && !CanMoveLeft(p) && !CanMoveRight(p)) p.locked = true;
        WaitSeconds(t, static_cast<double>(p.speed * secondsPerRow_));
        return false;
      }
      p.pressedLeft = false;
      p.pressedRight = false;
      p.locked = true;
      StopNamed(id, TimerName::Left);
      StopNamed(id, TimerName::Right);
      // The cells must be in the well before full rows are looked for. The top row is tested
      // before any row is removed, so a landing that takes it ends the game with its completed
      // rows neither cleared nor scored.
      Land(id);
      FindFullRows(p);
      if (TopRowTaken()) {
        EndGame();
        return true;
      }
      if (!p.fullRows.empty()) {
        rowsBlinking_ = true;
        Emit(Event::Kind::RowsFull, id, static_cast<int>(p.fullRows.size()));
        t.count = 0;
        t.stage = 3;
        WaitSeconds(t, static_cast<double>(kBlink));
        return false;
      }
      t.stage = 4;
      break;
    case 3:
      // The count goes 1, 2, 3 with a blink each and removes the rows at 4, so four waits of
      // kBlink pass between RowsFull and the removal.
      if (++t.count < 4) {
        Emit(Event::Kind::RowsBlink, id, t.count);
        WaitSeconds(t, static_cast<double>(kBlink));
        return false;
      }
      RemoveFullRows(id);
      t.stage = 4;
      break;
    case 5:
      t.stage = 6;
      Emit(Event::Kind::Settled, id);
      WaitSeconds(t, kSettle);
      return false;
    case 6:
      if (t.flag) {
        // Owned by the board, not the piece, so stopping the landed piece's timers cannot cut the
        // effect short and lose the spawn at its end.
        StartTimer(kBoard, TimerName::None, Routine::LevelEffect);
      } else {
        SpawnNext();
      }
      return true;
    default: return true;
  }
  // stage 4: the points, then a pause before the next piece
  t.flag = AddLandingScore(pieces_[static_cast<size_t>(id)]);
  t.stage = 5;
  WaitSeconds(t, static_cast<double>(kBlink));
  return false;
}

// The fall restarts after a delay.
bool Game::RunDelay(Timer& t) {
  if (t.stage == 0) {
    t.stage = 1;
    WaitSeconds(t, t.delay);
    return false;
  }
  const int owner = t.owner;
  // Any fall still live is ended first, so that the piece never has two falls moving it.
  StopNamed(owner, TimerName::Fall);
  StartTimer(owner, TimerName::Fall, Routine::Fall);
  return true;
}

// A held side key: one cell at once, the next after the first repeat, then at the repeat rate;
// against a wall or a stack it tries again every frame.
bool Game::RunSideways(Timer& t) {
  const int id = t.owner;
  const int step = t.count;
  Piece& p = pieces_[static_cast<size_t>(id)];
  switch (t.stage) {
    case 0:
      if (p.locked) return true;
      t.flag = false;
      t.stage = 1;
      [[fallthrough]];
    case 1:
      if (step < 0 ? CanMoveLeft(p) : CanMoveRight(p)) {
        p.at.x += step;
        Emit(Event::Kind::Moved, id, step);
        // The flag is false for the first cell after a start, which earns the longer-named
        // first-repeat wait; later cells use kRepeat.
        if (t.flag) {
          WaitSeconds(t, static_cast<double>(kRepeat));
        } else {
          t.flag = true;
          WaitSeconds(t, step < 0 ? kFirstRepeatLeft : kFirstRepeatRight);
        }
        return false;
      }
      if (!(step < 0 ? p.pressedLeft : p.pressedRight)) return true;
      t.stage = 2;
      WaitFrame(t);
      return false;
    default: {
      // Held against a wall or a stack: the fall goes on once per press, one row's time from now.
      if (!p.fallOnce) {
        // Set once per press and cleared by MoveSideways. Without it each frame's retry would
        // start another Delay, and each of those would restart the fall.
        p.fallOnce = true;
        StartTimer(id, TimerName::None, Routine::Delay, 0, static_cast<double>(p.speed * secondsPerRow_));
      }
      // The retry is a new timer whose first step runs right here; this one ends. If a gap has
      // opened the piece moves at once, and the first-repeat wait applies afresh.
      StartTimer(id, step < 0 ? TimerName::Left : TimerName::Right, Routine::Sideways, step);
      return true;
    }
  }
}

// The well fills from the floor and empties from the top; the next piece comes after it.
bool Game::RunLevelEffect(Timer& t) {
  if (t.stage == 0) {
    t.stage = 1;
    t.count = 0;
    Emit(Event::Kind::LevelEffect, kBoard, 0);
  } else if (++t.count == kLevelEffectSteps) {
    SpawnNext();
    return true;
  } else {
    Emit(Event::Kind::LevelEffect, kBoard, t.count);
  }
  WaitSeconds(t, static_cast<double>(kLevelEffectStep));
  return false;
}

// ---------------------------------------------------------------- the well and the pieces

bool Game::IsFree(int x, int y) const { return rules::IsFree(well_, x, y); }

bool Game::CanMoveLeft(const Piece& p) const { return Fits(well_, p.at.x - 1, p.at.y, p.cells); }
bool Game::CanMoveRight(const Piece& p) const { return Fits(well_, p.at.x + 1, p.at.y, p.cells); }
bool Game::CanMoveDown(const Piece& p) const { return Fits(well_, p.at.x, p.at.y - 1, p.cells); }

void Game::Rotate(int id) {
  Piece& p = pieces_[static_cast<size_t>(id)];
  if (p.locked || p.group) return;
  const Turn turn = TurnOf(well_, p.kind, p.at, p.state);
  if (!turn.turned) return;
  p.at = turn.at;
  p.state = turn.state;
  const PieceState& s = ShapeOf(p.kind).states[static_cast<size_t>(p.state)];
  // Overwrites the cells in place, which needs p.cells to be as long as the new state. A piece
  // loses cells only once landed, and the locked test above has turned those away.
  std::copy(s.begin(), s.end(), p.cells.begin());
  Emit(Event::Kind::Rotated, id);
}

int Game::Spawn(PieceKind kind) {
  const int id = static_cast<int>(pieces_.size());
  Piece& p = pieces_.emplace_back();
  p.kind = kind;
  const Placement& rule = PlacementOf(kind);
  p.at = rule.spawn;
  const PieceState& first = ShapeOf(kind).states[0];
  p.cells.assign(first.begin(), first.end());
  // A negative spawnState means the piece keeps state 0 at the plain spawn position; otherwise the
  // well has a say in where and how it appears.
  if (rule.spawnState >= 0) {
    const SpawnPlacement placed = SpawnStateOf(well_, kind, p.at, rule.spawnState);
    p.at = placed.at;
    p.state = placed.state;
    std::copy(placed.cells.begin(), placed.cells.end(), p.cells.begin());
  }
  unstarted_.push_back(id);
  Emit(Event::Kind::Spawned, id, static_cast<int>(kind));
  return id;
}

void Game::DrawNext() { nextKind_ = static_cast<PieceKind>(random_.Range(0, kPieceKinds)); }

// The next piece is the one the preview shows; a new one is drawn for the preview. A paused game
// gets it too (it waits for the game to go on); an ended one does not.
void Game::SpawnNext() {
  if (state_ != State::Playing && state_ != State::Paused) return;
  current_ = Spawn(nextKind_);
  DrawNext();
  Emit(Event::Kind::NextDrawn, -1, static_cast<int>(nextKind_));
  // Backwards, so an erase does not shift entries still to be visited. Pieces emptied by the
  // cleared rows leave only now, when the next piece is in.
  for (size_t i = landed_.size(); i-- > 0;)
    if (pieces_[static_cast<size_t>(landed_[i])].cells.empty()) {
      leaving_.push_back(landed_[i]);
      landed_.erase(landed_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  rowsBlinking_ = false;
  quickDropping_ = false;
}

// Rows of cells with one to five holes, drawn from the game's generator.
void Game::Prefill() {
  const int rows = PrefilledRows(settings_.startLevel);
  if (rows <= 0) return;
  const int id = static_cast<int>(pieces_.size());
  Piece& group = pieces_.emplace_back();
  group.group = true;
  group.locked = true;
  group.unstarted = false;
  PrefilledCells(random_, settings_.startLevel, group.cells);
  // The cells are kept twice: in the well for what fits, and in the group so that row removal can
  // erase and lower them like those of a landed piece.
  for (const Cell& c : group.cells)
    if (c.y < kHeight && c.x >= 0 && c.x < kWidth && c.y >= 0) well_[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)] = true;
  landed_.push_back(id);
}

// A cell above the well ends the game only when the top row is taken; the cells are set in order.
void Game::Land(int id) {
  Piece& p = pieces_[static_cast<size_t>(id)];
  for (const Cell& c : p.cells) {
    const int x = p.at.x + c.x, y = p.at.y + c.y;
    if (y < kHeight) {
      if (x >= 0 && x < kWidth && y >= 0) well_[static_cast<size_t>(x)][static_cast<size_t>(y)] = true;
    } else {
      // A cell at y 20 or higher is not stored. EndGame sees just the cells set so far; if a later
      // cell takes the top row, RunFall's own test after the landing catches it.
      EndGame();
    }
  }
  landed_.push_back(id);
  Emit(Event::Kind::Landed, id);
}

void Game::FindFullRows(Piece& p) {
  p.fullRows.clear();
  rules::FindFullRows(well_, p.fullRows);
}

// Highest row first, so the lower full rows keep their indices.
void Game::RemoveFullRows(int id) {
  const Piece& p = pieces_[static_cast<size_t>(id)];
  // With rows 3 and 5 full, 5 goes first and 3 is still row 3; the other way round, row 5 would
  // have dropped to 4. The list itself is left intact, because AddLandingScore counts it
  // afterwards.
  for (size_t r = p.fullRows.size(); r-- > 0;) {
    const int row = p.fullRows[r];
    for (size_t k = landed_.size(); k-- > 0;) {
      Piece& t = pieces_[static_cast<size_t>(landed_[k])];
      for (size_t i = t.cells.size(); i-- > 0;)
        if (t.at.y + t.cells[i].y == row) t.cells.erase(t.cells.begin() + static_cast<std::ptrdiff_t>(i));
    }
    DeleteRow(row);
  }
  Emit(Event::Kind::RowsCleared, id, static_cast<int>(p.fullRows.size()));
}

void Game::DeleteRow(int row) {
  rules::DeleteRow(well_, row);
  for (int id : landed_) {
    Piece& t = pieces_[static_cast<size_t>(id)];
    // Offsets are lowered, not the origin, because a piece can straddle the row. With its origin
    // at 4 and cells in rows 4, 5 and 6, deleting row 5 leaves the lower cell alone and brings the
    // upper one from offset 2 to 1.
    for (Cell& c : t.cells)
      if (t.at.y + c.y > row) c.y -= 1;
  }
}

// Runs for every landing that did not end the game, so Scored is emitted even when no row was
// full. True sends the fall into the level effect before the next spawn.
bool Game::AddLandingScore(const Piece& p) {
  const int points = PointsForRows(p.fullRows.size());
  score_ = AddScore(score_, points);
  Emit(Event::Kind::Scored, -1, points);
  if (settings_.autoLevelUp != 1) return false;
  if (!CountTowardNextSpeed(points)) return false;
  Emit(Event::Kind::LevelledUp, -1, speedLevel_);
  return true;
}

bool Game::CountTowardNextSpeed(int points) {
  SpeedProgress progress{pointsToNextSpeed_, pointsTowardNextSpeed_};
  const bool rose = AddTowardNextSpeed(progress, speedLevel_, points);
  pointsToNextSpeed_ = progress.toNext;
  pointsTowardNextSpeed_ = progress.toward;
  // secondsPerRow_ is derived from speedLevel_ and has to be renewed whenever the level changes.
  if (rose) secondsPerRow_ = SecondsPerRow(speedLevel_);
  return rose;
}

bool Game::TopRowTaken() const { return rules::TopRowTaken(well_); }

// A game ends once; a paused one runs again so what follows its end is not frozen.
void Game::EndGame() {
  // Callers may try this at any time: it does nothing unless the top row is taken, and the state
  // test keeps GameOver to one event.
  if (!TopRowTaken() || state_ == State::Over) return;
  timeScale_ = 1.f;
  state_ = State::Over;
  Emit(Event::Kind::GameOver);
}

// ---------------------------------------------------------------- commands

void Game::Start() {
  if (state_ != State::Ready) return;
  // Before the spawn, so that the piece's starting placement is worked out against the pre-filled
  // well.
  Prefill();
  if (settings_.autoLevelUp == 1) {
    pointsToNextSpeed_ = PointsToNextSpeed(speedLevel_);
    pointsTowardNextSpeed_ = 0;
  }
  state_ = State::Playing;
  rowsBlinking_ = false;
  quickDropping_ = false;
  score_ = 0;
  current_ = Spawn(nextKind_);
}

bool Game::CanMovePiece() const {
  return state_ == State::Playing && !rowsBlinking_ && !quickDropping_ && current_ >= 0;
}

void Game::MoveSideways(int id, int step) {
  Piece& p = pieces_[static_cast<size_t>(id)];
  if (p.locked) return;
  (step < 0 ? p.pressedLeft : p.pressedRight) = true;
  p.fallOnce = false;
  // Stops the fall as well: the piece does not descend while it moves aside, until the key is
  // released or the way is blocked.
  StopAll(id);
  StartTimer(id, step < 0 ? TimerName::Left : TimerName::Right, Routine::Sideways, step);
}

void Game::StopSideways(int id, int step) {
  Piece& p = pieces_[static_cast<size_t>(id)];
  if (p.locked) return;
  (step < 0 ? p.pressedLeft : p.pressedRight) = false;
  // Also ends a move the other key may have going. The fall then resumes after kRelease, through
  // the Delay.
  StopAll(id);
  StartTimer(id, TimerName::None, Routine::Delay, 0, static_cast<double>(kRelease));
}

// The speed is chosen so that speed times secondsPerRow_ equals the soft drop's row time: if a row
// took 0.8 s and a soft drop's 0.05 s, speed would be 0.0625. The restarted fall takes its first
// row at once.
void Game::SoftDrop(int id) {
  Piece& p = pieces_[static_cast<size_t>(id)];
  if (p.locked) return;
  StopAll(id);
  // At a soft drop's speed and faster it only restarts the fall.
  if (secondsPerRow_ > kSoftDropSecondsPerRow) p.speed = kSoftDropSecondsPerRow / secondsPerRow_;
  Emit(Event::Kind::SoftDrop, id);
  StartTimer(id, TimerName::Fall, Routine::Fall);
}

void Game::QuickDrop(int id) {
  Piece& p = pieces_[static_cast<size_t>(id)];
  if (p.locked) return;
  // Must be set before the fall starts, because RunFall reads it to skip the waits. It also keeps
  // Apply from moving the piece until SpawnNext clears it.
  quickDropping_ = true;
  StopAll(id);
  p.speed = 0.f;
  Emit(Event::Kind::QuickDrop, id);
  StartTimer(id, TimerName::Fall, Routine::Fall);  // descends and lands inside this call
}

// Timers are left as they are; their end times lie on the scaled clock, so after Unpause each wait
// has the same time left as before.
void Game::Pause() {
  state_ = State::Paused;
  timeScale_ = 0.f;
  Emit(Event::Kind::Paused);
}

void Game::Unpause() {
  state_ = State::Playing;
  timeScale_ = 1.f;
  Emit(Event::Kind::Resumed);
}

void Game::Apply(Command command) {
  const bool canMove = CanMovePiece();
  switch (command) {
    case Command::LeftDown:
    case Command::LeftUp:
    case Command::RightDown:
    case Command::RightUp:
    case Command::DownDown:
    case Command::DownUp:
    case Command::Rotate:
      if (canMove) ApplyTo(current_, command);
      break;
    case Command::UpDown:
      if (canMove && settings_.quickDown == 1) ApplyTo(current_, command);
      break;
    case Command::PauseRestart:
      if (state_ == State::Playing) {
        Pause();
      } else if (state_ == State::Paused) {
        Unpause();
      }
      break;
    case Command::Options:
    case Command::FocusLost:
      if (state_ == State::Playing) Pause();
      break;
    case Command::Resume:
      if (state_ == State::Paused) Unpause();
      break;
    // Regaining focus does not resume the game; that takes Resume or PauseRestart.
    case Command::FocusGained: break;
  }
}

void Game::ApplyTo(int id, Command command) {
  if (id < 0 || static_cast<size_t>(id) >= pieces_.size() || pieces_[static_cast<size_t>(id)].destroyed) return;
  switch (command) {
    case Command::LeftDown: MoveSideways(id, -1); break;
    case Command::LeftUp: StopSideways(id, -1); break;
    case Command::RightDown: MoveSideways(id, +1); break;
    case Command::RightUp: StopSideways(id, +1); break;
    case Command::DownDown: SoftDrop(id); break;
    // Only the speed changes: the wait under way still ends at the soft drop's pace, and the rows
    // after it take their normal time.
    case Command::DownUp: pieces_[static_cast<size_t>(id)].speed = 1.f; break;
    case Command::UpDown: QuickDrop(id); break;
    case Command::Rotate: Rotate(id); break;
    // Commands that concern no piece go back to Apply, which handles them itself, so the two
    // cannot call each other endlessly.
    default: Apply(command); break;
  }
}

}  // namespace rules
