// Long play by a simple bot, checking the board's bookkeeping after every step of every game.
// The bot picks a rotation and a column for each piece (mostly the best-looking one, sometimes any),
// steers there with the console's buttons and drops it, quick or soft. A model of the board it keeps
// on its own says where each piece must land, which rows must clear and what the score must be.
// Now and then it pauses, presses reset, or sends the app to the background, quits it or kills it
// (during play and during the reset effect) and starts it again on the same store.
// Every frame: the score is never negative, a paused game never moves, at most one reset effect
// runs. Every game ends once (one game over, its result kept from that moment) and every end
// leads to an idle screen a new game starts from; a restart brings back exactly the last save.
// STACKWELL_SOAK_GAMES sets the number of games (a few by default; more in CI's sanitizer run).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/BaseTile.h"
#include "engine/EventSystem.h"
#include "engine/Random.h"
#include "session/GameConfig.h"
#include "session/RankingData.h"
#include "session/TableData.h"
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

  // What a paused game must keep: the falling piece where it is and the board as it is.
  struct Still {
    std::vector<Cell> piece;
    std::array<std::array<bool, 25>, 10> filled;
    int score;
    bool operator==(const Still&) const = default;
  };
  Still Snapshot() {
    GameManager& g = gm();
    Still now{{}, g.tileFilled, g.Score()};
    if (BaseTile* t = g.currentTile.get()) now.piece = CellsOf(t->location, t->Cells());
    return now;
  }
  void CheckEveryFrame() {
    GameManager& g = gm();
    ASSERT_GE(g.Score(), 0) << Where() << "a negative score";
    ASSERT_GE(g.HighScore(), 0) << Where() << "a negative high score";
    if (g.gameState == GameState::Pause) {
      if (!paused) {
        paused = Snapshot();
      } else {
        ASSERT_TRUE(Snapshot() == *paused) << Where() << "a paused game moved";
      }
    } else {
      paused.reset();
    }
    if (g.gameState == GameState::Gameover) {
      ASSERT_LE(engine::Scheduler::Get().Count(&board()), 1u) << Where() << "more than one reset effect";
    }
  }

  // One step of the game: a handler call or a frame. Notices a landing of the tracked piece.
  void After() {
    if (HasFatalFailure()) return;
    CheckEveryFrame();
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
          toppedOut = true;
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
  void Deliver(engine::InputEvent::Type type) {
    engine::InputEvent e{};
    e.type = type;
    loop->Deliver(e);
  }
  double Roll(std::mt19937& rng) { return std::uniform_real_distribution<double>(0, 1)(rng); }
  int Between(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  std::string StoredSave() { return engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, ""); }
  size_t StoredRankingSize() {
    auto r = RankingData::FromJson(engine::Prefs::Current().GetString(GameConfig::RANKING_DATA_KEY_SAVE, ""));
    return r ? r->players.size() : 0;
  }

  // A saved game as the bot expects it back: the landed cells, the score, the falling kind.
  struct Saved {
    std::array<std::array<bool, 25>, 10> filled;
    int score;
    TileType current;
  };
  Saved BoardNow() {
    GameManager& g = gm();
    return {g.tileFilled, g.Score(), g.currentTile ? g.currentTile->type : TileType::None};
  }
  void ExpectRestored(const Saved& s) {
    GameManager& g = gm();
    ASSERT_EQ(g.gameState, GameState::Pause) << Where() << "the saved game did not come back";
    ASSERT_TRUE(g.tileFilled == s.filled) << Where() << "the restored board differs from the save";
    ASSERT_EQ(g.Score(), s.score) << Where() << "the restored score";
    ASSERT_TRUE(g.currentTile) << Where();
    ASSERT_EQ(g.currentTile->type, s.current) << Where() << "the restored piece";
  }

  enum class Stop { Background, Quit, Kill };
  // Ends this run of the app the way `how` does (the background is followed by the system's kill)
  // and starts the next one on the same store, up to the restore or the intro.
  void Restart(Stop how) {
    if (how == Stop::Background) Deliver(engine::InputEvent::Type::Background);
    if (how == Stop::Quit) Deliver(engine::InputEvent::Type::Quit);
    Unbuild();
    ++restarts;
    piece = nullptr;
    paused.reset();
    Frame();
    Frame();
  }
  // A restored game: a few paused frames (nothing may move), then the bot plays on from it.
  void ResumeRestored(std::mt19937& rng) {
    for (int i = Between(rng, 1, 20); i > 0 && !HasFatalFailure(); --i) Frame();
    if (HasFatalFailure()) return;
    gm().OnPauseRestartButtonClick();
    After();
    ASSERT_EQ(gm().gameState, GameState::Playing) << Where();
    ++restores;
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 20; ++y) model.filled[x][y] = gm().tileFilled[x][y];
    model.score = gm().Score();
  }

  // The game has just ended (topped out or reset). Its result is stored from that moment; the app
  // may be stopped during the reset effect; the idle screen follows and the game never comes back.
  void FinishGame(std::mt19937& rng) {
    GameManager& g = gm();
    ASSERT_EQ(g.gameState, GameState::Gameover) << Where();
    const int score = g.Score();
    ASSERT_EQ(engine::Device::VibrationCount() - vibrationsAtStart, toppedOut ? 1 : 0) << Where() << "game overs";
    ASSERT_GE(g.HighScore(), score) << Where() << "the high score waits for the effect";
    ASSERT_EQ(StoredSave(), "") << Where() << "the save of an ended game is kept";
    if (!toppedOut || rankingAtStart < 8) {
      ASSERT_EQ(StoredRankingSize(), rankingAtStart + (toppedOut ? 1 : 0)) << Where() << "ranking entries";
    }

    if (Roll(rng) < 0.3) {
      for (int i = Between(rng, 0, 80); i > 0 && !HasFatalFailure(); --i) Frame();
      if (HasFatalFailure()) return;
      const int way = Between(rng, 0, 3);
      if (way == 3) {
        Deliver(engine::InputEvent::Type::Background);
        Deliver(engine::InputEvent::Type::Foreground);
        ++endActions;
      } else if (gm().gameState == GameState::Gameover) {
        Restart(static_cast<Stop>(way));
        ++endActions;
        ASSERT_EQ(gm().gameState, GameState::None) << Where() << "an ended game came back";
      }
    }
    for (int i = 0; i < 60 * 20 && gm().gameState != GameState::Ready && !HasFatalFailure(); ++i) Frame();
    if (HasFatalFailure()) return;
    // A reachable idle screen: running, empty, the high score shown, nothing saved.
    GameManager& h = gm();
    ASSERT_EQ(h.gameState, GameState::Ready) << Where() << "no idle screen after the end";
    ASSERT_EQ(engine::Time::timeScale(), 1.f) << Where();
    ASSERT_FALSE(h.IsPause()) << Where();
    ASSERT_FALSE(h.currentTile) << Where();
    ASSERT_TRUE(h.tiles.empty()) << Where();
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 25; ++y) ASSERT_FALSE(h.tileFilled[x][y]) << Where() << "a cell left at " << x << "," << y;
    ASSERT_EQ(h.Score(), h.HighScore()) << Where();
    ASSERT_GE(h.HighScore(), score) << Where();
    ASSERT_EQ(StoredSave(), "") << Where();
    ASSERT_TRUE(board().mainViewGrid->activeSelf()) << Where() << "the title is not up";
    ASSERT_EQ(engine::Device::VibrationCount() - vibrationsAtStart, toppedOut ? 1 : 0) << Where() << "game overs";
  }

  // Plays one game from the idle screen to its end (game over, the reset button, a kill without a
  // save, or the frame cap, then a reset).
  void PlayGame(std::mt19937& rng, int startLevel, int speedLevel, double wander) {
    for (int i = 0; i < 60 * 20 && gm().gameState != GameState::Ready && !HasFatalFailure(); ++i) Frame();
    if (HasFatalFailure()) return;
    ASSERT_EQ(gm().gameState, GameState::Ready) << Where();
    gm().Level(startLevel);
    gm().LevelSpeed(speedLevel);
    vibrationsAtStart = engine::Device::VibrationCount();
    rankingAtStart = StoredRankingSize();
    gm().OnRotateButtonClick();
    After();
    ASSERT_EQ(gm().gameState, GameState::Playing) << Where();
    model = Model{};
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 20; ++y) model.filled[x][y] = gm().tileFilled[x][y];  // the pre-filled rows
    piece = nullptr;
    over = false;
    toppedOut = false;
    std::optional<Saved> lastSave;
    const long long cap = frames + 40000;
    while (!over && frames < cap) {
      // Wait for the next piece.
      while (!over && frames < cap && !HasFatalFailure() &&
             !(gm().gameState == GameState::Playing && gm().currentTile && gm().currentTile.get() != piece.get() &&
               !gm().isMatch && !gm().IsFastMoveDown))
        Frame();
      if (HasFatalFailure()) return;
      if (over || frames >= cap) break;
      CheckAgainstModel();
      if (HasFatalFailure()) return;

      // Something else than play, now and then, as the new piece arrives (before its first frame).
      const double r = Roll(rng);
      if (r < 0.01) {
        Deliver(engine::InputEvent::Type::Background);
        Deliver(engine::InputEvent::Type::Foreground);
        ++backgrounds;
        lastSave = BoardNow();
        auto saved = TableData::FromJson(StoredSave());
        ASSERT_TRUE(saved) << Where() << "the background wrote no readable save";
        ASSERT_EQ(saved->score, lastSave->score) << Where();
      } else if (r < 0.015) {
        lastSave = BoardNow();
        Restart(Stop::Quit);
        ExpectRestored(*lastSave);
        if (HasFatalFailure()) return;
        ResumeRestored(rng);
        if (HasFatalFailure()) return;
        continue;
      } else if (r < 0.02) {
        Restart(Stop::Kill);
        if (!lastSave) {
          // Never saved: the game is lost, as it would be on a phone, and the intro runs.
          ASSERT_EQ(gm().gameState, GameState::None) << Where();
          ++lostGames;
          ++game;
          return;
        }
        ExpectRestored(*lastSave);
        if (HasFatalFailure()) return;
        ResumeRestored(rng);
        if (HasFatalFailure()) return;
        continue;
      } else if (r < 0.035) {
        gm().OnPauseRestartButtonClick();
        After();
        ++pauses;
        for (int i = Between(rng, 1, 40); i > 0 && !HasFatalFailure(); --i) Frame();
        if (HasFatalFailure()) return;
        gm().OnPauseRestartButtonClick();
        After();
        ASSERT_EQ(gm().gameState, GameState::Playing) << Where();
        if (HasFatalFailure()) return;
      } else if (r < 0.038) {
        gm().OnResetButtonClick();  // ads are off: the reset comes at once
        After();
        ++resets;
        over = true;
        break;
      }

      piece = gm().currentTile;
      landed = false;
      lastSeen = CellsOf(piece->location, piece->Cells());
      ++pieces;

      // The plan: a rotation state and a column for the piece's origin.
      struct Plan {
        int rotationState, x, value;
      };
      std::vector<Plan> plans;
      for (int rs = 0; rs < static_cast<int>(piece->rotationStates.size()); ++rs)
        for (int x = 0; x < 10; ++x) {
          std::vector<Cell> cells = CellsOf({x, 21}, piece->rotationStates[static_cast<size_t>(rs)]);
          if (!model.Fits(cells)) continue;
          Model after = model;
          Model::Landing l = after.Land(model.Drop(cells));
          plans.push_back({rs, x, l.gameOver ? -100000 : after.Judge(l.rows)});
        }
      Plan plan{piece->rotationIndex, piece->location.x, 0};
      if (!plans.empty()) {
        if (Roll(rng) < wander)
          plan = plans[std::uniform_int_distribution<size_t>(0, plans.size() - 1)(rng)];
        else
          plan = *std::max_element(plans.begin(), plans.end(),
                                   [](const Plan& a, const Plan& b) { return a.value < b.value; });
      }

      auto steerable = [&] {
        return !landed && gm().gameState == GameState::Playing && gm().currentTile.get() == piece.get();
      };
      const int turns = (plan.rotationState - piece->rotationIndex + 4) % 4;
      for (int i = 0; i < turns && steerable(); ++i) {
        gm().OnRotateButtonClick();
        After();
        Frame();
      }
      for (int tries = 0; tries < 12 && steerable() && piece->location.x != plan.x; ++tries) {
        const int before = piece->location.x;
        if (plan.x < before) {
          gm().OnLeftButtonDown();
          After();
          Frame();
          if (steerable()) gm().OnLeftButtonUp();
        } else {
          gm().OnRightButtonDown();
          After();
          Frame();
          if (steerable()) gm().OnRightButtonUp();
        }
        After();
        if (steerable() && piece->location.x == before) break;  // blocked
      }
      if (!steerable()) continue;
      if (Between(rng, 0, 3) > 0) {
        // A quick drop lands inside the call, unless the piece is already wedged (it can move
        // neither way nor down) and takes no more commands: then it lands at its next step.
        const bool wedged = piece->isLockLeftAndRight;
        gm().OnUpButtonDown();
        After();
        if (wedged)
          for (int i = 0; i < 60 * 2 && !landed && !over && !HasFatalFailure(); ++i) Frame();
        ASSERT_TRUE(landed || over) << Where() << (wedged ? "a wedged piece did not land" : "a quick drop must land at once");
      } else {
        gm().OnDownButtonDown();  // soft drop, held to the ground
        After();
        for (int i = 0; i < 60 * 10 && !landed && !over && !HasFatalFailure(); ++i) Frame();
        ASSERT_TRUE(landed || over) << Where() << "a soft drop did not land";
      }
      if (HasFatalFailure()) return;
    }
    if (!over) {
      gm().Reset();  // a game the bot plays too well ends here
      After();
    }
    FinishGame(rng);
    ++game;
  }

  Model model;
  engine::Ref<BaseTile> piece;
  std::vector<Cell> lastSeen;
  std::optional<Still> paused;
  bool landed = false, over = false, toppedOut = false;
  int game = 0, vibrationsAtStart = 0;
  size_t rankingAtStart = 0;
  long long frames = 0, actions = 0, pieces = 0, landings = 0, rowsCleared = 0;
  int backgrounds = 0, restarts = 0, restores = 0, pauses = 0, resets = 0, endActions = 0, lostGames = 0;
};

TEST_F(Soak, SeededGamesKeepTheBoardTheModelAndTheScoreInStep) {
  int games = 12;
  if (const char* env = std::getenv("STACKWELL_SOAK_GAMES")) games = std::max(1, std::atoi(env));
  engine::Prefs::Current().SetInt("QuickDown", 1);
  engine::Prefs::Current().SetInt("Vibrate", 1);  // one vibration per game over: they are counted
  engine::Random::Seed(20240611);
  std::mt19937 rng(7);
  StartToReady();
  for (int i = 0; i < games; ++i) {
    const int startLevel = Between(rng, 0, 6);
    const int speedLevel = Between(rng, 1, 12);
    const double wander = std::uniform_real_distribution<double>(0.05, 0.5)(rng);
    PlayGame(rng, startLevel, speedLevel, wander);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(game, games);
  EXPECT_GT(rowsCleared, 0);
  std::printf("soak: %d games, %lld frames, %lld pieces, %lld landings, %lld rows cleared\n", game, frames, pieces,
              landings, rowsCleared);
  std::printf("soak: %d backgrounds, %d pauses, %d resets, %d restarts (%d restored, %d games lost unsaved), "
              "%d stops during a reset effect\n",
              backgrounds, pauses, resets, restarts, restores, lostGames, endActions);
  RecordProperty("games", game);
  RecordProperty("frames", std::to_string(frames));
  RecordProperty("rows_cleared", std::to_string(rowsCleared));
  RecordProperty("restarts", restarts);
}

}  // namespace
