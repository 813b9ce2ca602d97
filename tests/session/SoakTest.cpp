// Long play by a simple bot, checking the board's bookkeeping after every step of every game.
// The bot picks a rotation and a column for each piece (mostly the best-looking one, sometimes any),
// steers there with the console's buttons and drops it, quick or soft. A model of the board it keeps
// on its own says where each piece must land, which rows must clear and what the score must be.
// STACKWELL_SOAK_GAMES sets the number of games (a few by default; more in CI's sanitizer run).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/BaseTile.h"
#include "engine/Random.h"
#include "support/GameFixture.h"

namespace {

using Cell = std::pair<int, int>;  // x, y

// The well as the bot believes it to be: rows 0..19 can hold cells, 20..24 are open air.
struct Model {
  std::array<std::array<bool, 20>, 10> filled{};
  int score = 0;

  bool Free(int x, int y) const { return x >= 0 && x <= 9 && y >= 0 && y <= 24 && (y >= 20 || !filled[x][y]); }
  bool Fits(const std::vector<Cell>& cells) const {
    for (auto [x, y] : cells)
      if (!Free(x, y)) return false;
    return true;
  }
  // The cells moved straight down as far as they go.
  std::vector<Cell> Drop(std::vector<Cell> cells) const {
    for (;;) {
      std::vector<Cell> lower = cells;
      for (auto& c : lower) --c.second;
      if (!Fits(lower)) return cells;
      cells = std::move(lower);
    }
  }
  static int Points(int rows) { return rows < 5 ? std::array{10, 100, 300, 700, 1500}[rows] : 0; }

  struct Landing {
    bool gameOver = false;
    int rows = 0;
  };
  // Puts a landed piece in: full rows go, the ones above come down. A cell in the top row ends the game.
  Landing Land(const std::vector<Cell>& cells) {
    for (auto [x, y] : cells)
      if (y < 20) filled[x][y] = true;
    Landing result;
    for (int x = 0; x < 10; ++x) result.gameOver = result.gameOver || filled[x][19];
    if (result.gameOver) return result;
    for (int y = 19; y >= 0; --y) {
      bool full = true;
      for (int x = 0; x < 10 && full; ++x) full = filled[x][y];
      if (!full) continue;
      ++result.rows;
      for (int x = 0; x < 10; ++x) {
        for (int k = y; k < 19; ++k) filled[x][k] = filled[x][k + 1];
        filled[x][19] = false;
      }
    }
    score += Points(result.rows);
    return result;
  }
  // How good a board looks to the bot: cleared rows up, holes and height down.
  int Judge(int rows) const {
    int holes = 0, height = 0, bumps = 0, last = -1;
    for (int x = 0; x < 10; ++x) {
      int top = 0;
      for (int y = 19; y >= 0; --y)
        if (filled[x][y]) {
          top = y + 1;
          break;
        }
      for (int y = 0; y < top; ++y) holes += !filled[x][y];
      height = std::max(height, top);
      if (last >= 0) bumps += std::abs(top - last);
      last = top;
    }
    return rows * 50 - holes * 30 - height * 4 - bumps * 3;
  }
};

std::vector<Cell> CellsOf(Location at, const std::vector<Location>& offsets) {
  std::vector<Cell> cells;
  for (const Location& c : offsets) cells.emplace_back(at.x + c.x, at.y + c.y);
  return cells;
}

class Soak : public GameFixture {
 protected:
  // Every frame: tileFilled holds exactly the cells of the landed pieces, each once, and rows
  // 20..24 stay empty.
  void CheckBookkeeping() {
    GameManager& g = gm();
    std::set<Cell> cells;
    for (const auto& ref : g.tiles) {
      BaseTile* t = ref.get();
      if (!t) continue;
      for (const Location& c : t->Cells()) {
        Cell cell{t->location.x + c.x, t->location.y + c.y};
        ASSERT_TRUE(cell.first >= 0 && cell.first <= 9 && cell.second >= 0 && cell.second <= 19)
            << Where() << "a landed cell at " << cell.first << "," << cell.second;
        ASSERT_TRUE(cells.insert(cell).second) << Where() << "two landed cells at " << cell.first << "," << cell.second;
      }
    }
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 25; ++y)
        ASSERT_EQ(g.tileFilled[x][y], cells.count({x, y}) == 1) << Where() << "tileFilled at " << x << "," << y;
  }
  // When a piece comes: the board and the score are what the model says.
  void CheckAgainstModel() {
    GameManager& g = gm();
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 20; ++y)
        ASSERT_EQ(g.tileFilled[x][y], model.filled[x][y]) << Where() << "board differs from the model at " << x << "," << y;
    ASSERT_EQ(g.Score(), model.score) << Where() << "score";
  }
  std::string Where() const {
    return "game " + std::to_string(game) + ", frame " + std::to_string(engine::Time::frameCount()) + ": ";
  }

  // One step of the game: a handler call or a frame. Notices a landing of the tracked piece.
  void After() {
    if (HasFatalFailure()) return;
    GameManager& g = gm();
    ++actions;
    if (piece && !landed) {
      const bool inList = !g.tiles.empty() && g.tiles.back().get() == piece.get();
      if (inList) {
        landed = true;
        ++landings;
        // It fell straight from where it was last seen.
        std::vector<Cell> expected = model.Drop(lastSeen);
        std::vector<Cell> actual = CellsOf(piece->location, piece->Cells());
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        ASSERT_EQ(actual, expected) << Where() << "landed elsewhere than straight down";
        Model::Landing l = model.Land(actual);
        rowsCleared += l.rows;
        if (l.gameOver) {
          ASSERT_EQ(g.gameState, GameState::Gameover) << Where() << "a cell in the top row must end the game";
          ASSERT_EQ(g.Score(), model.score) << Where() << "score at game over";
          over = true;
        }
      } else {
        lastSeen = CellsOf(piece->location, piece->Cells());
      }
    }
    if (g.gameState == GameState::Playing) CheckBookkeeping();
  }
  void Frame() {
    Step(1);
    ++frames;
    After();
  }

  // Plays one game from the idle screen to its game over (or to the frame cap, then resets).
  void PlayGame(std::mt19937& rng, int startLevel, int speedLevel, double wander) {
    GameManager& g = gm();
    for (int i = 0; i < 60 * 20 && g.gameState != GameState::Ready && !HasFatalFailure(); ++i) Frame();
    if (HasFatalFailure()) return;
    ASSERT_EQ(g.gameState, GameState::Ready) << Where();
    g.Level(startLevel);
    g.LevelSpeed(speedLevel);
    g.OnRostateButtonClick();
    After();
    ASSERT_EQ(g.gameState, GameState::Playing) << Where();
    model = Model{};
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 20; ++y) model.filled[x][y] = g.tileFilled[x][y];  // the pre-filled rows
    piece = nullptr;
    over = false;
    const long long cap = frames + 40000;
    while (!over && frames < cap) {
      // Wait for the next piece.
      while (!over && frames < cap && !HasFatalFailure() &&
             !(g.gameState == GameState::Playing && g.currentTile && g.currentTile.get() != piece.get() &&
               !g.isMatch && !g.IsFastMoveDown))
        Frame();
      if (HasFatalFailure()) return;
      if (over || frames >= cap) break;
      CheckAgainstModel();
      if (HasFatalFailure()) return;
      piece = g.currentTile;
      landed = false;
      lastSeen = CellsOf(piece->location, piece->Cells());
      ++pieces;

      // The plan: a rotation state and a column for the piece's origin.
      struct Plan {
        int rostate, x, value;
      };
      std::vector<Plan> plans;
      for (int r = 0; r < static_cast<int>(piece->childRostates.size()); ++r)
        for (int x = 0; x < 10; ++x) {
          std::vector<Cell> cells = CellsOf({x, 21}, piece->childRostates[static_cast<size_t>(r)]);
          if (!model.Fits(cells)) continue;
          Model after = model;
          Model::Landing l = after.Land(model.Drop(cells));
          plans.push_back({r, x, l.gameOver ? -100000 : after.Judge(l.rows)});
        }
      Plan plan{piece->rostateIndex, piece->location.x, 0};
      if (!plans.empty()) {
        if (std::uniform_real_distribution<double>(0, 1)(rng) < wander)
          plan = plans[std::uniform_int_distribution<size_t>(0, plans.size() - 1)(rng)];
        else
          plan = *std::max_element(plans.begin(), plans.end(),
                                   [](const Plan& a, const Plan& b) { return a.value < b.value; });
      }

      auto steerable = [&] { return !landed && g.gameState == GameState::Playing && g.currentTile.get() == piece.get(); };
      const int turns = (plan.rostate - piece->rostateIndex + 4) % 4;
      for (int i = 0; i < turns && steerable(); ++i) {
        g.OnRostateButtonClick();
        After();
        Frame();
      }
      for (int tries = 0; tries < 12 && steerable() && piece->location.x != plan.x; ++tries) {
        const int before = piece->location.x;
        if (plan.x < before) {
          g.OnLeftButtonDown();
          After();
          Frame();
          if (steerable()) g.OnLeftButtonUp();
        } else {
          g.OnRightButtonDown();
          After();
          Frame();
          if (steerable()) g.OnRightButtonUp();
        }
        After();
        if (steerable() && piece->location.x == before) break;  // blocked
      }
      if (!steerable()) continue;
      if (std::uniform_int_distribution<int>(0, 3)(rng) > 0) {
        // A quick drop lands inside the call, unless the piece is already wedged (it can move
        // neither way nor down) and takes no more commands: then it lands at its next step.
        const bool wedged = piece->isLockLeftAndRight;
        g.OnUpButtonDown();
        After();
        if (wedged)
          for (int i = 0; i < 60 * 2 && !landed && !over && !HasFatalFailure(); ++i) Frame();
        ASSERT_TRUE(landed || over) << Where() << (wedged ? "a wedged piece did not land" : "a quick drop must land at once");
      } else {
        g.OnDownButtonDown();  // soft drop, held to the ground
        After();
        for (int i = 0; i < 60 * 10 && !landed && !over && !HasFatalFailure(); ++i) Frame();
        ASSERT_TRUE(landed || over) << Where() << "a soft drop did not land";
      }
      if (HasFatalFailure()) return;
    }
    if (!over) {
      g.Reset();  // a game the bot plays too well ends here
      After();
    }
    ++game;
  }

  Model model;
  engine::Ref<BaseTile> piece;
  std::vector<Cell> lastSeen;
  bool landed = false, over = false;
  int game = 0;
  long long frames = 0, actions = 0, pieces = 0, landings = 0, rowsCleared = 0;
};

TEST_F(Soak, SeededGamesKeepTheBoardTheModelAndTheScoreInStep) {
  int games = 12;
  if (const char* env = std::getenv("STACKWELL_SOAK_GAMES")) games = std::max(1, std::atoi(env));
  engine::Prefs::Current().SetInt("QuickDown", 1);
  engine::Random::Seed(20240611);
  std::mt19937 rng(7);
  StartToReady();
  for (int i = 0; i < games; ++i) {
    const int startLevel = std::uniform_int_distribution<int>(0, 6)(rng);
    const int speedLevel = std::uniform_int_distribution<int>(1, 12)(rng);
    const double wander = std::uniform_real_distribution<double>(0.05, 0.5)(rng);
    PlayGame(rng, startLevel, speedLevel, wander);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(game, games);
  EXPECT_GT(rowsCleared, 0);
  std::printf("soak: %d games, %lld frames, %lld pieces, %lld landings, %lld rows cleared\n", game, frames, pieces,
              landings, rowsCleared);
  RecordProperty("games", game);
  RecordProperty("frames", std::to_string(frames));
  RecordProperty("rows_cleared", std::to_string(rowsCleared));
}

}  // namespace
