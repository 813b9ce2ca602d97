#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "rules/Pieces.h"
#include "rules/Random.h"
#include "rules/Scoring.h"

namespace rules {

// The options a game is played with, as the store holds them (a switch is on only at 1).
struct Settings {
  int startLevel = 0;  // pre-filled rows
  int speedLevel = 1;  // clamped to 1..20
  int autoLevelUp = 0;
  int quickDown = 0;
};

enum class Command : uint8_t {
  LeftDown,
  LeftUp,
  RightDown,
  RightUp,
  DownDown,  // soft drop
  DownUp,
  UpDown,  // quick drop, when the option is on
  Rotate,
  PauseRestart,  // pauses a running game, resumes a paused one
  Options,       // the options panel opens: a running game pauses under it
  Resume,        // the panel confirmed over a paused game
  FocusLost,     // the window lost focus: a running game pauses
  FocusGained,
};

enum class State : uint8_t { Ready, Playing, Paused, Over };

// What happened, in order, for a view to show and sound.
struct Event {
  enum class Kind : uint8_t {
    Spawned,      // piece: the new falling piece
    Moved,        // piece: one cell aside (value -1 or +1) or down (value 0)
    Rotated,      // piece
    SoftDrop,     // piece: the soft drop began
    QuickDrop,    // piece: the quick drop began
    FallStarted,  // piece: its fall (re)starts; its cells above the well are hidden from here on
    Landed,       // piece: its cells are in the well
    RowsFull,     // value: how many rows the landing completed (their blinking begins)
    RowsBlink,    // value: 1..3, the blink steps after the first
    RowsCleared,  // piece: the landing; value: rows removed (its fullRows)
    Settled,      // piece: the landing; the landed cells take their lowered places
    Scored,       // value: points added
    LevelledUp,   // value: the new speed level
    LevelEffect,  // value: step 0..39 of the level-up fill (0..19 fill, 20..39 empty)
    NextDrawn,    // value: the kind the preview shows now that the next piece is in
    Paused,
    Resumed,
    GameOver,
  };
  Kind kind;
  int piece = -1;
  int value = 0;
};

// A piece in play or landed (landed pieces lose cells as rows go), or the pre-filled cells.
struct Piece {
  PieceKind kind = PieceKind::L;
  bool group = false;  // pre-filled cells: never falls or turns
  Cell at;             // origin; (0, 0) for a group, whose offsets are well cells
  std::vector<Cell> cells;
  int state = 0;      // rotation state
  float speed = 1.f;  // multiplies the seconds per row: 1, a soft drop's fraction, 0 when quick
  bool pressedLeft = false;
  bool pressedRight = false;
  bool locked = false;   // landed, or wedged: takes no more commands
  bool fallOnce = false;  // held against a wall: the fall has been restarted for this press
  bool unstarted = true;  // its fall begins in the next frame's start phase
  bool destroyed = false;
  std::vector<int> fullRows;  // rows its landing completed, lowest first
};

// The game: the well, the pieces, their fall and landing, rows, score and speed. Time comes in
// frames: BeginFrame(seconds) advances the clocks, Apply delivers that frame's commands, and
// EndFrame starts the new piece's fall and runs the timers that are due, in the order they were
// started; a timer never ends in the frame it began, and ends in the first frame whose clock has
// passed it. Events come out in order. Nothing here is shared: many games run on many threads.
class Game {
 public:
  static constexpr int kWidth = 10;
  static constexpr int kHeight = 20;  // the well; 5 open rows above it
  static constexpr int kRows = 25;
  using Well = rules::Well;  // [x][y]

  Game(uint64_t seed, const Settings& settings);

  // The clocks before the first frame (scaled and real seconds): waits end on sums of frame times.
  void SetClocks(double time, double realtime);
  // Starts play from the idle state at the current clock.
  void Start();
  void BeginFrame(double seconds);
  void Apply(Command command);
  void EndFrame();
  void Step(double seconds) {
    BeginFrame(seconds);
    EndFrame();
  }

  // ---- for a view that runs the game inside its own frame loop (the scene): it takes the
  // clocks from its own, runs the two halves of EndFrame where its frame has them, and acts on
  // the pieces it shows. Events are the view's to take (ClearEvents).
  void FollowClock(int64_t frame, double time, double realtime, float timeScale);
  void StartPhase();  // the spawned pieces' falls begin
  void RunTimers();   // the timers that are due, then the emptied pieces go
  // A piece command without the gate Apply keeps (the view has checked the game takes one).
  void ApplyTo(int piece, Command command);
  bool TakesPieceCommands() const { return !rowsBlinking_ && !quickDropping_; }
  // The flags the gate reads, for a view that shows (or a test that stands) them.
  bool& rowsBlinking() { return rowsBlinking_; }
  bool& quickDropping() { return quickDropping_; }
  Well& well() { return well_; }
  RandomStream& random() { return random_; }
  // The generator of the next game, and the first piece it draws into the preview.
  void Reseed(uint64_t seed);
  void DrawNextKind() { DrawNext(); }
  void SetNextKind(PieceKind kind) { nextKind_ = kind; }
  // A fresh game on the same well and generator: the pieces, timers and numbers go, then Start.
  void NewGame(const Settings& settings);
  // A saved game comes back: the play of the last one goes, the well is as the view set it, and
  // its piece is put in by hand (Place).
  void Restore(const Settings& settings);
  // A piece put in place by hand becomes the falling piece, its fall to begin in the next start
  // phase (a game not in play is from here on, when `inPlay`); Replace moves one already placed.
  struct Placed {
    PieceKind kind = PieceKind::L;
    Cell at;
    int state = 0;
    std::vector<Cell> cells;
    float speed = 1.f;
    bool locked = false;
    bool inPlay = true;  // the game is being played (not only set up): landings lead on
    bool paused = false;  // and is paused
  };
  int Place(const Placed& placed);
  void Replace(int piece, const Placed& placed);
  // The piece's view is gone: its timers stop and it takes no part any more.
  void Remove(int piece);
  // Ended from outside (a reset): nothing more happens until NewGame, Restore or Place.
  void Stop();
  // The numbers as the view's options set them under the game.
  void SetScore(int score) { score_ = score; }
  void SetSpeedLevel(int level);
  void SetSpeedProgress(int toNext, int toward) {
    pointsToNextSpeed_ = toNext;
    pointsTowardNextSpeed_ = toward;
  }
  void SetAutoLevelUp(int value) { settings_.autoLevelUp = value; }
  // Points counted toward the next speed, as a landing's are; true when the speed rose.
  bool CountTowardNextSpeed(int points);
  void SetQuickDown(int value) { settings_.quickDown = value; }
  // A game that comes back paused (a restored one); Resume or PauseRestart go on with it.
  void Freeze() {
    if (state_ != State::Over) Pause();
  }
  // The piece's live timers of a kind: its fall and landing, its side moves.
  enum class TimerName : uint8_t { None, Fall, Left, Right };
  size_t Running(int piece, TimerName name) const;

  State state() const { return state_; }
  int score() const { return score_; }
  int speedLevel() const { return speedLevel_; }
  int pointsToNextSpeed() const { return pointsToNextSpeed_; }
  int pointsTowardNextSpeed() const { return pointsTowardNextSpeed_; }
  PieceKind nextKind() const { return nextKind_; }
  bool paused() const { return timeScale_ == 0.f; }
  double time() const { return time_; }
  const Well& well() const { return well_; }
  bool Filled(int x, int y) const { return well_[static_cast<size_t>(x)][static_cast<size_t>(y)]; }
  // Rows 0..19 with bit x set for a filled column x.
  std::array<uint16_t, kHeight> WellRows() const;
  const Piece* current() const { return current_ < 0 ? nullptr : &pieces_[static_cast<size_t>(current_)]; }
  const Piece& piece(int id) const { return pieces_[static_cast<size_t>(id)]; }
  int pieceCount() const { return static_cast<int>(pieces_.size()); }
  // What happened since the current frame began (BeginFrame clears them).
  const std::vector<Event>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }

 private:
  enum class Routine : uint8_t { Fall, Delay, Sideways, LevelEffect };
  enum class Wait : uint8_t { None, Scaled, Frame };
  static constexpr int kBoard = -1;
  struct Timer {
    uint64_t id = 0;
    int owner = kBoard;
    TimerName name = TimerName::None;
    Routine routine = Routine::Fall;
    int stage = 0;
    Wait wait = Wait::None;
    double until = 0.0;
    int64_t suspendedFrame = 0;
    bool running = false;
    bool stopped = false;
    bool done = false;
    double delay = 0.0;  // Delay: its seconds
    int count = 0;       // Sideways: the step (-1, +1); Fall: blinks; LevelEffect: waits so far
    bool flag = false;   // Sideways: repeating; Fall: the landing raised the speed
  };

  // ---- timers
  void StartTimer(int owner, TimerName name, Routine routine, int count = 0, double delay = 0.0);
  void Resume(Timer& t);
  bool Run(Timer& t);  // one step; true when the routine is over
  bool RunFall(Timer& t);
  bool RunDelay(Timer& t);
  bool RunSideways(Timer& t);
  bool RunLevelEffect(Timer& t);
  void WaitSeconds(Timer& t, double seconds);
  void WaitFrame(Timer& t);
  bool Due(const Timer& t) const;
  void StopNamed(int owner, TimerName name);
  void StopAll(int owner);
  void StopTimer(Timer& t);
  size_t LiveTimers(int owner) const;
  void Compact();

  // ---- the well and the pieces
  bool IsFree(int x, int y) const;
  bool CanMoveLeft(const Piece& p) const;
  bool CanMoveRight(const Piece& p) const;
  bool CanMoveDown(const Piece& p) const;
  void Rotate(int id);
  int Spawn(PieceKind kind);
  void SpawnNext();
  void DrawNext();
  void Prefill();
  void ClearPlay(const Settings& settings);
  void Land(int id);  // into the well, once per cell
  void FindFullRows(Piece& p);
  void RemoveFullRows(int id);
  void DeleteRow(int row);
  bool AddLandingScore(const Piece& p);  // true when it raised the speed
  bool TopRowTaken() const;
  void EndGame();

  // ---- commands
  bool CanMovePiece() const;
  void MoveSideways(int id, int step);
  void StopSideways(int id, int step);
  void SoftDrop(int id);
  void QuickDrop(int id);
  void Pause();
  void Unpause();
  void Emit(Event::Kind kind, int piece = -1, int value = 0) { events_.push_back({kind, piece, value}); }

  Settings settings_;
  RandomStream random_;
  Well well_{};
  std::deque<Piece> pieces_;
  std::vector<int> landed_;  // landed pieces and the pre-filled group, in order of landing
  std::vector<int> unstarted_;  // spawned since the last start phase
  std::vector<int> leaving_;    // emptied pieces, destroyed at the end of the frame
  // Timers live in a pool that only grows (its places stay put while a timer's step starts
  // another, and a game in play allocates none); the live ones by their place, in start order.
  std::deque<Timer> timerPool_;
  std::vector<uint32_t> timers_;
  std::vector<uint32_t> freeTimers_;
  Timer& TimerAt(size_t i) { return timerPool_[timers_[i]]; }
  std::vector<Event> events_;
  uint64_t nextTimerId_ = 1;
  int current_ = -1;
  PieceKind nextKind_ = PieceKind::L;
  State state_ = State::Ready;
  int score_ = 0;
  int speedLevel_ = 1;
  float secondsPerRow_ = 1.f;
  int pointsToNextSpeed_ = 0;
  int pointsTowardNextSpeed_ = 0;
  bool rowsBlinking_ = false;
  bool quickDropping_ = false;
  double time_ = 0.0;
  double realtime_ = 0.0;
  float timeScale_ = 1.f;
  int64_t frame_ = 0;
};

}  // namespace rules
