// The rules on their own: tables, the fall's timing counted in frames, landings, turns at the
// walls, pauses and the end of a game, and what a view that shows the game does to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "rules/Game.h"

namespace rules {
void PrintTo(const Cell& c, std::ostream* out) { *out << "(" << c.x << "," << c.y << ")"; }
}  // namespace rules

namespace {

using rules::Cell;
using rules::Command;
using rules::Event;
using rules::Game;
using rules::PieceKind;
using rules::Settings;
using rules::State;

constexpr double kFrame = 4.0 / 240.0;  // 1/60 s as the replays hold it

std::vector<Cell> CellsOf(const rules::Piece& p) {
  std::vector<Cell> cells;
  for (const Cell& c : p.cells) cells.push_back({p.at.x + c.x, p.at.y + c.y});
  std::sort(cells.begin(), cells.end(), [](Cell a, Cell b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });
  return cells;
}

bool Happened(const Game& g, Event::Kind kind) {
  return std::any_of(g.events().begin(), g.events().end(), [kind](const Event& e) { return e.kind == kind; });
}

// A seed whose first piece is of this kind.
uint64_t SeedFor(PieceKind kind) {
  for (uint64_t seed = 1;; ++seed)
    if (Game(seed, {}).nextKind() == kind) return seed;
}

// A game at its first frame, started with these commands in that frame.
Game Started(uint64_t seed, Settings settings = {}, std::vector<Command> commands = {}) {
  Game g(seed, settings);
  g.BeginFrame(kFrame);
  g.Start();
  for (Command c : commands) g.Apply(c);
  g.EndFrame();
  return g;
}

// Frames until the falling piece's origin is on row `row` (or -1 after `limit`).
int FramesUntilRow(Game& g, int row, int limit = 600) {
  for (int f = 1; f <= limit; ++f) {
    g.Step(kFrame);
    if (g.current() && g.current()->at.y == row) return f;
  }
  return -1;
}

TEST(Tables, PointsSpeedsAndPrefilledRows) {
  const std::pair<size_t, int> points[] = {{0, 10}, {1, 100}, {2, 300}, {3, 700}, {4, 1500}, {5, 0}};
  for (auto [rows, value] : points) EXPECT_EQ(rules::PointsForRows(rows), value) << rows << " rows";

  const std::pair<int, float> speeds[] = {{-3, 1.0f}, {1, 1.0f}, {2, 0.8f}, {10, 0.16f}, {19, 0.04f}, {20, 0.03f}, {99, 0.03f}};
  for (auto [level, seconds] : speeds) EXPECT_EQ(rules::SecondsPerRow(level), seconds) << "speed level " << level;

  const std::pair<int, int> rows[] = {{-1, 0}, {0, 0}, {1, 1}, {10, 10}, {11, 11}, {12, 11}, {13, 12}, {18, 14}, {19, 15}, {40, 15}};
  for (auto [level, count] : rows) EXPECT_EQ(rules::PrefilledRows(level), count) << "start level " << level;

  const std::pair<int, int> holes[] = {{1, 1}, {14, 1}, {15, 2}, {19, 2}, {20, 3}, {49, 3}, {50, 4}, {89, 4}, {90, 5}, {99, 5}};
  for (auto [draw, count] : holes) EXPECT_EQ(rules::HolesForDraw(draw), count) << "draw " << draw;

  EXPECT_EQ(rules::AddScore(2147483000, 1500), 2147483647);  // stops at the limit
}

TEST(Generator, TheSeedAloneGivesTheSameDrawsInRange) {
  rules::RandomStream a(99), b(99);
  std::set<int> seen;
  for (int i = 0; i < 500; ++i) {
    const int v = a.Range(0, 7);
    EXPECT_EQ(v, b.Range(0, 7));
    ASSERT_TRUE(v >= 0 && v < 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(a.Range(5, 5), 5);  // an empty range gives its start
  const float f = a.Value();
  EXPECT_TRUE(f >= 0.f && f <= 1.f);
}

// Each kind appears at its place in its spawn state, and has moved one row in its first frame.
TEST(Spawn, EachKindAppearsAtItsPlace) {
  const struct {
    PieceKind kind;
    std::vector<Cell> cells;  // after the first frame's row
  } cases[] = {
      {PieceKind::L, {{3, 19}, {4, 19}, {5, 18}, {5, 19}}},
      {PieceKind::LL, {{4, 18}, {4, 19}, {5, 19}, {6, 19}}},
      {PieceKind::Z, {{3, 19}, {4, 18}, {4, 19}, {5, 18}}},
      {PieceKind::ZZ, {{3, 18}, {4, 18}, {4, 19}, {5, 19}}},
      {PieceKind::T, {{3, 19}, {4, 18}, {4, 19}, {5, 19}}},
      {PieceKind::Square, {{4, 18}, {4, 19}, {5, 18}, {5, 19}}},
      {PieceKind::I, {{3, 19}, {4, 19}, {5, 19}, {6, 19}}},
  };
  for (const auto& c : cases) {
    Game g = Started(SeedFor(c.kind));
    ASSERT_TRUE(g.current()) << static_cast<int>(c.kind);
    EXPECT_EQ(g.current()->kind, c.kind);
    EXPECT_EQ(CellsOf(*g.current()), c.cells) << "kind " << static_cast<int>(c.kind);
  }
}

// Frames from one row to the next at 60 frames a second: a wait ends at the first frame whose
// clock has passed it.
TEST(Fall, RowsComeAtTheSpeedTable) {
  const struct {
    int speedLevel;
    int framesPerRow;
  } cases[] = {{1, 60}, {2, 48}, {3, 30}, {8, 12}, {13, 6}, {19, 3}, {20, 2}};
  for (const auto& c : cases) {
    Settings s;
    s.speedLevel = c.speedLevel;
    Game g = Started(SeedFor(PieceKind::Square), s);
    const int row = g.current()->at.y;
    EXPECT_EQ(FramesUntilRow(g, row - 1), c.framesPerRow) << "speed level " << c.speedLevel;
    EXPECT_EQ(FramesUntilRow(g, row - 2), c.framesPerRow) << "speed level " << c.speedLevel;
  }
}

TEST(Fall, SoftDropFallsARowEachTwentyFifthOfASecondAndQuickDropLandsAtOnce) {
  Game soft = Started(SeedFor(PieceKind::Square), {}, {Command::DownDown});
  const int row = soft.current()->at.y;
  EXPECT_EQ(FramesUntilRow(soft, row - 1), 3);  // 0.04 s: the third frame's clock passes it
  soft.Apply(Command::DownUp);                  // the next row still comes at the soft pace
  EXPECT_EQ(FramesUntilRow(soft, row - 2), 3);
  EXPECT_EQ(FramesUntilRow(soft, row - 3), 60);

  Settings quick;
  quick.quickDown = 1;
  Game g = Started(SeedFor(PieceKind::I), quick, {Command::UpDown});
  EXPECT_TRUE(Happened(g, Event::Kind::Landed));
  EXPECT_EQ(g.well()[3][0] + g.well()[4][0] + g.well()[5][0] + g.well()[6][0], 4);
  Game off = Started(SeedFor(PieceKind::I), {}, {Command::UpDown});  // the option is off
  EXPECT_FALSE(Happened(off, Event::Kind::Landed));
}

// From a landing to the next piece: the pause after it (0.1 s, then 0.01 s) at 60 frames a second.
TEST(Landing, TheNextPieceComesAfterThePause) {
  Settings quick;
  quick.quickDown = 1;
  Game g = Started(SeedFor(PieceKind::I), quick, {Command::UpDown});
  const rules::Piece* first = g.current();
  int frames = 0;
  while (g.current() == first && frames < 100) {
    g.Step(kFrame);
    ++frames;
  }
  EXPECT_EQ(frames, 7);  // 0.1 s: 6 frames; 0.01 s: one more
  EXPECT_EQ(g.score(), 10);
  // The first piece is the preview's, and so is the next (it was not redrawn at the start).
  EXPECT_EQ(g.current()->kind, PieceKind::I);
}

TEST(Movement, AHeldKeyMovesAtOnceThenRepeats) {
  Game g = Started(SeedFor(PieceKind::Square), {}, {Command::LeftDown});
  EXPECT_EQ(g.current()->at.x, 3);  // at once
  int frames = 0;
  while (g.current()->at.x == 3 && frames < 60) {
    g.Step(kFrame);
    ++frames;
  }
  EXPECT_EQ(frames, 9);  // the first repeat, 0.15 s
  frames = 0;
  while (g.current()->at.x == 2 && frames < 60) {
    g.Step(kFrame);
    ++frames;
  }
  EXPECT_EQ(frames, 6);  // then every 0.1 s
  // A held key that moves the piece keeps it from falling: it is still where it appeared.
  EXPECT_EQ(g.current()->at.y, 19);
}

// A turn blocked by a wall is tried again pushed away from it.
TEST(Rotation, TurnsAtTheWallsShiftThePiece) {
  const struct {
    PieceKind kind;
    Command toWall;
    int turnsBefore;  // turns made before going to the wall
    int expectedX;    // origin after the turn at the wall
  } cases[] = {
      {PieceKind::I, Command::RightDown, 1, 7},  // the long piece, upright against the right wall
      {PieceKind::I, Command::LeftDown, 1, 1},
      {PieceKind::T, Command::LeftDown, 1, 1},
      {PieceKind::L, Command::RightDown, 0, 8},
  };
  for (const auto& c : cases) {
    Game g = Started(SeedFor(c.kind));
    for (int i = 0; i < c.turnsBefore; ++i) g.Apply(Command::Rotate);
    g.Apply(c.toWall);
    for (int f = 0; f < 120; ++f) g.Step(kFrame);  // held until the wall
    g.Apply(c.toWall == Command::LeftDown ? Command::LeftUp : Command::RightUp);
    g.Step(kFrame);
    const int state = g.current()->state;
    g.Apply(Command::Rotate);
    EXPECT_NE(g.current()->state, state) << "kind " << static_cast<int>(c.kind);
    EXPECT_EQ(g.current()->at.x, c.expectedX) << "kind " << static_cast<int>(c.kind);
    for (const Cell& cell : CellsOf(*g.current())) EXPECT_TRUE(cell.x >= 0 && cell.x <= 9);
  }
}

TEST(States, APauseFreezesTheFallAndTheOptionsPanelAndFocusPauseToo) {
  for (Command pause : {Command::PauseRestart, Command::Options, Command::FocusLost}) {
    Game g = Started(SeedFor(PieceKind::T));
    g.Apply(pause);
    EXPECT_EQ(g.state(), State::Paused);
    const Cell at = g.current()->at;
    for (int f = 0; f < 300; ++f) g.Step(kFrame);
    EXPECT_EQ(g.current()->at, at);
    g.Apply(Command::LeftDown);  // no commands while paused
    EXPECT_EQ(g.current()->at, at);
    g.Apply(pause == Command::Options ? Command::Resume : Command::PauseRestart);
    EXPECT_EQ(g.state(), State::Playing);
    EXPECT_EQ(FramesUntilRow(g, at.y - 1), 60);  // the wait goes on from where it stood
  }
}

// A pause in any frame between a landing and the next piece, the frame the piece is due included,
// still brings the next piece once the game goes on.
TEST(States, APauseAfterALandingStillBringsTheNextPiece) {
  Settings quick;
  quick.quickDown = 1;
  for (int pauseAt = 1; pauseAt <= 9; ++pauseAt) {
    Game g = Started(SeedFor(PieceKind::I), quick, {Command::UpDown});
    const rules::Piece* first = g.current();
    for (int f = 1; f <= pauseAt; ++f) {
      g.BeginFrame(kFrame);
      if (f == pauseAt) g.Apply(Command::PauseRestart);
      g.EndFrame();
    }
    for (int f = 0; f < 30; ++f) g.Step(kFrame);
    g.Apply(Command::PauseRestart);
    for (int f = 0; f < 30 && g.current() == first; ++f) g.Step(kFrame);
    EXPECT_NE(g.current(), first) << "paused " << pauseAt << " frames after the landing";
    EXPECT_EQ(g.state(), State::Playing);
  }
}

TEST(States, AGameEndsWhenALandingTakesTheTopRow) {
  Settings s;
  s.quickDown = 1;
  s.startLevel = 15;  // 13 pre-filled rows
  Game g = Started(7, s);
  int frames = 0;
  while (g.state() == State::Playing && frames < 60 * 60) {
    g.BeginFrame(kFrame);
    g.Apply(Command::UpDown);
    g.EndFrame();
    ++frames;
  }
  ASSERT_EQ(g.state(), State::Over);
  bool top = false;
  for (int x = 0; x < 10; ++x) top = top || g.Filled(x, 19);
  EXPECT_TRUE(top);
  EXPECT_TRUE(Happened(g, Event::Kind::GameOver));
  const int score = g.score();
  g.Apply(Command::Rotate);
  for (int f = 0; f < 60; ++f) g.Step(kFrame);
  EXPECT_EQ(g.score(), score);  // nothing moves after the end
}

TEST(Prefill, RowsOfTheStartLevelHaveOneToFiveHoles) {
  for (int level : {0, 1, 5, 10, 14, 20}) {
    Settings s;
    s.startLevel = level;
    Game g = Started(3, s);
    const int rows = rules::PrefilledRows(level);
    for (int y = 0; y < 20; ++y) {
      int filled = 0;
      for (int x = 0; x < 10; ++x) filled += g.Filled(x, y);
      if (y < rows) {
        EXPECT_TRUE(filled >= 5 && filled <= 9) << "level " << level << " row " << y;
      } else if (y < 17) {
        EXPECT_EQ(filled, 0) << "level " << level << " row " << y;
      }
    }
  }
}

}  // namespace

// A view that puts a piece in by hand (a restored game's, a test's) gets the same fall and
// landing as the spawn would have given it.
TEST(View, APiecePlacedByHandFallsAndLandsAsTheSpawnedOne) {
  for (PieceKind kind : {PieceKind::I, PieceKind::T, PieceKind::Square, PieceKind::Z}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Game spawned(SeedFor(kind), {});
    Game placed(SeedFor(kind), {});
    for (Game* g : {&spawned, &placed}) {
      g->BeginFrame(kFrame);
      g->Start();
    }
    const rules::Piece first = *placed.current();
    placed.Remove(placed.pieceCount() - 1);
    placed.Place({first.kind, first.at, first.state, first.cells});
    Game* games[] = {&spawned, &placed};
    int landedAt[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) games[i]->EndFrame();
    for (int f = 1; f <= 60 * 30 && (landedAt[0] < 0 || landedAt[1] < 0); ++f)
      for (int i = 0; i < 2; ++i) {
        games[i]->Step(kFrame);
        if (landedAt[i] < 0 && Happened(*games[i], Event::Kind::Landed)) landedAt[i] = f;
      }
    EXPECT_GT(landedAt[0], 0);
    EXPECT_EQ(landedAt[1], landedAt[0]);
    EXPECT_EQ(placed.WellRows(), spawned.WellRows());
  }
}

// A game ended from outside (a reset) in the middle of a landing: no next piece, nothing more.
TEST(View, AStoppedGameBringsNothingMore) {
  Settings quick;
  quick.quickDown = 1;
  Game g = Started(SeedFor(PieceKind::I), quick, {Command::UpDown});
  const rules::Piece* landed = g.current();
  ASSERT_TRUE(landed && landed->locked);
  g.Stop();
  EXPECT_EQ(g.state(), State::Over);
  for (int f = 0; f < 120; ++f) {
    g.Step(kFrame);
    EXPECT_TRUE(g.events().empty()) << "frame " << f;
  }
  EXPECT_EQ(g.current(), landed);
}
