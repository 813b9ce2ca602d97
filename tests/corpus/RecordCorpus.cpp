// Records the corpus of games the rules and the scene are checked against: a bot plays the real
// scene through the controller's commands (held keys, turns, quick and soft drops, pauses, focus
// changes, the options panel, stray presses), at 60, 120 and 240 Hz and on an uneven clock, with
// every start level, speed and option; then the replay runner plays the e2e scripts' games with
// other seeds. Each game that ends in game over is replayed by the verifier and written with the
// score, frames and final well it reached.
//
//   STACKWELL_CORPUS_OUT=tests/rules/corpus/games.txt build/tests/record_corpus
//   (STACKWELL_CORPUS_GAMES=n: the bot's games, 300 by default)
//
// Not part of the test run. The committed corpus was recorded with the code before the rules
// library: re-record it only with a build whose game is known to play as that one did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "replay/ReplayVerifier.h"
#include "session/GameRecorder.h"
#include "support/BotGame.h"
#include "app/Options.h"
#include "app/ReplayRunner.h"

namespace {

// Plays games with a bot, verifies each recording and writes one text line per game. PlayGame
// draws a game's settings, then runs a loop that plans once for each new piece, posts at most one
// planned command a frame and steps the clock through Frame. The plan comes from Judge, which
// drops a candidate placement into a copy of the well and scores the result. Finished recordings
// gather in replays and are verified only after all the games are played. The second test takes
// its games from scripts and appends to the same file, so the bot's test has to run first.
struct Cell {
  int x, y;
};

class CorpusBot : public GameFixture {
 protected:
  using Command = void (GameManager::*)();

  // The command is queued on the loop instead of called here; the controller and the command are
  // captured by value because the action may run after this call has returned.
  void Post(Command command) {
    GameManager* g = &gm();
    loop->PostAction([g, command] { (g->*command)(); });
  }
  void PostFocus(bool focused) {
    GameManager* g = &gm();
    loop->PostAction([g, focused] { g->OnApplicationFocus(focused); });
  }
  // Undoes the pause made through the options button: the game resumes and the panel, if there is
  // one, is hidden.
  void PostResume() {
    GameManager* g = &gm();
    GUIManager* ui = &gui();
    loop->PostAction([g, ui] {
      g->Resume();
      if (ui->option) ui->option->SetActive(false);
    });
  }

  // Both ends are included, so an index range has to stop at size - 1.
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  double Roll() { return std::uniform_real_distribution<double>(0, 1)(rng); }

  // One frame at this game's clock.
  void Frame() {
    // A frame lasts a whole number of ticks, the unit the replay stores: 4, 2 and 1 ticks are the
    // 60, 120 and 240 Hz clocks.
    uint32_t ticks = 4;
    switch (clock) {
      case 0: ticks = 4; break;
      case 1: ticks = 2; break;
      case 2: ticks = 1; break;
      default: {
        const double r = Roll();
        // The uneven clock: 60% of frames take 4 ticks, 20% take 3, 15% take 5, 4% take 8, and the
        // last 1% are hitches of 12 to 60 ticks.
        ticks = r < 0.6 ? 4 : r < 0.8 ? 3 : r < 0.95 ? 5 : r < 0.99 ? 8 : static_cast<uint32_t>(Between(12, 60));
      }
    }
    Build();
    loop->Frame(static_cast<double>(ticks) / GameReplay::kTicksPerSecond);
    ++frames;
  }

  bool Fits(const std::vector<Cell>& cells) const {
    const GameManager& g = *GameManager::instance();
    for (const Cell& c : cells) {
      if (c.x < 0 || c.x > 9 || c.y < 0 || c.y > 24) return false;
      // Rows 20 to 24 lie above the rows looked up here and count as empty, which lets a piece
      // start from row 21.
      if (c.y < 20 && g.tileFilled[c.x][c.y]) return false;
    }
    return true;
  }
  // How good the well looks with these cells dropped in from row 21.
  int Judge(const std::vector<Location>& offsets, int x) {
    std::vector<Cell> cells;
    for (const Location& o : offsets) cells.push_back({x + o.x, 21 + o.y});
    // The results keep an order: any real score is above -100000 for topping out, which is above
    // -1000000 for a placement that does not fit.
    if (!Fits(cells)) return -1000000;
    // Falls straight down a row at a time and keeps the last position that fitted; the floor ends
    // the loop at the latest, since Fits refuses y below 0.
    for (;;) {
      std::vector<Cell> lower = cells;
      for (Cell& c : lower) --c.y;
      if (!Fits(lower)) break;
      cells = lower;
    }
    std::array<std::array<bool, 20>, 10> filled{};
    const GameManager& g = *GameManager::instance();
    for (int cx = 0; cx < 10; ++cx)
      for (int y = 0; y < 20; ++y) filled[cx][y] = g.tileFilled[cx][y];
    bool over = false;
    for (const Cell& c : cells) {
      if (c.y < 20) filled[c.x][c.y] = true;
      // A piece that comes to rest with a cell in row 19 or higher is judged as losing the game.
      over = over || c.y >= 19;
    }
    if (over) return -100000;
    int rows = 0, holes = 0, height = 0;
    for (int y = 0; y < 20; ++y) {
      bool full = true;
      for (int cx = 0; cx < 10; ++cx) full = full && filled[cx][y];
      // Full rows are counted but not taken out, so the holes, height and bumps below are measured
      // with them still in place.
      rows += full;
    }
    for (int cx = 0; cx < 10; ++cx) {
      int top = 0;
      for (int y = 19; y >= 0; --y)
        if (filled[cx][y]) {
          top = y + 1;
          break;
        }
      // A hole is an empty cell anywhere below the highest filled cell of its column.
      for (int y = 0; y < top; ++y) holes += !filled[cx][y];
      height = std::max(height, top);
    }
    int bumps = 0;
    for (int cx = 1; cx < 10; ++cx) {
      auto top = [&](int column) {
        for (int y = 19; y >= 0; --y)
          if (filled[column][y]) return y + 1;
        return 0;
      };
      bumps += std::abs(top(cx) - top(cx - 1));
    }
    // One full row, one hole, height 4 and bumps of 6 give 80 - 40 - 20 - 24 = -4. A full row
    // outweighs a single hole, but not two.
    return rows * 80 - holes * 40 - height * 5 - bumps * 4;
  }

  // A stray press now and then, whatever the game is doing.
  void Noise() {
    // With noise at 0 this returns every time, as Roll is never negative; at 0.02 about one frame
    // in fifty gets a stray press.
    if (Roll() >= noise) return;
    static constexpr Command kAny[] = {
        &GameManager::OnRotateButtonClick, &GameManager::OnLeftButtonDown, &GameManager::OnLeftButtonUp,
        &GameManager::OnRightButtonDown,    &GameManager::OnRightButtonUp,  &GameManager::OnDownButtonDown,
        &GameManager::OnDownButtonUp,       &GameManager::OnUpButtonDown,
    };
    Post(kAny[Between(0, static_cast<int>(std::size(kAny)) - 1)]);
  }

  // Plays one game from the idle screen to game over (or gives up at the cap).
  void PlayGame() {
    for (int i = 0; i < 60 * 40 && gm().gameState != GameState::Ready; ++i) Frame();
    // A failed ASSERT leaves only this function, so the test's loop checks HasFatalFailure before
    // the next game.
    ASSERT_EQ(gm().gameState, GameState::Ready);
    GameManager& g = gm();
    // One game in four draws from all levels up to 20, the rest from 0 to 6; the speed is split
    // the same way, one in five being fast.
    g.Level(Between(0, 3) == 0 ? Between(0, 20) : Between(0, 6));
    g.LevelSpeed(Between(0, 4) == 0 ? Between(13, 20) : Between(1, 12));
    g.AutoLevelUp(Roll() < 0.5);
    g.QuickDown(Roll() < 0.7);
    g.Gesture(Roll() < 0.2);
    clock = Between(0, 9) < 5 ? 0 : Between(1, 3);
    noise = Roll() < 0.3 ? 0.02 : 0.0;
    // The chance, for each piece, that it is placed at random instead of by Judge.
    double wander = std::uniform_real_distribution<double>(0.0, 0.3)(rng);
    good = Roll() < 0.45;
    if (good) {
      // A good player: long games with rises of speed.
      g.Level(Between(0, 1));
      g.LevelSpeed(Between(1, 4));
      g.AutoLevelUp(1);
      wander = 0.0;
    }
    // Without this, a game that leaves no recording would add the one before it a second time at
    // the end.
    GameRecorder::Get().ClearLast();
    Post(Roll() < 0.5 ? &GameManager::OnRotateButtonClick : &GameManager::OnPauseRestartButtonClick);
    Frame();

    BaseTile* tracked = nullptr;
    int turns = 0, target = 0, holding = 0, heldFor = 0, waitFrames = 0, pauseLeft = 0, pauseKind = 0;
    int drop = 0;  // 0 none, 1 quick, 2 soft held, 3 soft released early
    bool dropped = false;
    const long long start = frames;
    // At most 90000 frames: 25 minutes on the 60 Hz clock, but only a quarter of that at 240 Hz.
    while (gm().gameState != GameState::Gameover && frames - start < 60 * 60 * 25) {
      const bool late = frames - start > 60 * 60 * (good ? 20 : 8);  // long games are ended by bad play
      // While paused the bot neither plans nor makes noise; when the count runs out it posts the
      // way back that matches how the pause began.
      if (pauseLeft > 0) {
        if (--pauseLeft == 0) {
          if (pauseKind == 0) Post(&GameManager::OnPauseRestartButtonClick);
          if (pauseKind == 1) {
            PostFocus(true);
            Post(&GameManager::OnPauseRestartButtonClick);
          }
          if (pauseKind == 2) PostResume();
        }
        Frame();
        continue;
      }
      GameManager& game = gm();
      BaseTile* piece = game.currentTile.get();
      // Plans once for each piece, told apart by its address, and not while rows are matching or a
      // quick drop is running.
      if (game.gameState == GameState::Playing && piece && piece != tracked && !game.isMatch && !game.IsFastMoveDown) {
        tracked = piece;
        const double r = Roll();
        // About 3% of pieces begin with a pause. The plan is still made below and is carried out
        // once the pause is over.
        if (r < 0.03) {
          pauseKind = Between(0, 2);
          pauseLeft = Between(1, 90);
          if (pauseKind == 0) Post(&GameManager::OnPauseRestartButtonClick);
          if (pauseKind == 1) PostFocus(false);
          if (pauseKind == 2) Post(&GameManager::OnOptionsButtonClick);
        }
        // Starts below every value Judge can return, so the first candidate always replaces it,
        // even one that does not fit.
        int bestTurns = 0, bestX = piece->location.x, best = -2000000;
        const bool random = late || Roll() < wander;
        const int states = static_cast<int>(piece->rotationStates.size());
        for (int t = 0; t < std::min(states, 4); ++t)
          for (int x = 0; x < 10; ++x) {
            // Turns count on from the piece's present rotation and wrap: index 3 with 2 turns in 4
            // states is state 1.
            const auto& offsets = piece->rotationStates[static_cast<size_t>((piece->rotationIndex + t) % states)];
            int value = Judge(offsets, x);
            // Replaces the judged value even for placements that do not fit, so a random target
            // may be out of the piece's reach.
            if (random) value = Between(-1000, 1000);
            // Strictly greater, so a tie keeps the candidate with fewer turns, then the one
            // further left.
            if (value > best) best = value, bestTurns = t, bestX = x;
          }
        turns = bestTurns;
        target = bestX;
        holding = 0;
        heldFor = 0;
        waitFrames = Between(0, 3);
        dropped = false;
        const double d = Roll();
        // Half the pieces drop quickly, a quarter are held down softly, a tenth are let go early
        // and the rest fall by themselves. Late in a game all of them drop quickly.
        drop = late ? 1 : d < 0.5 ? 1 : d < 0.75 ? 2 : d < 0.85 ? 3 : 0;
        // With the quick drop switched off in this game's options, the soft drop stands in for it.
        if (drop == 1 && !game.isQuickDown) drop = 2;
      }
      // One step a frame, in a fixed order: wait, turn, move sideways, then drop. A later step
      // starts only when the earlier ones are done.
      if (tracked && piece == tracked && game.gameState == GameState::Playing) {
        if (waitFrames > 0) {
          --waitFrames;
        } else if (turns > 0) {
          Post(&GameManager::OnRotateButtonClick);
          --turns;
          waitFrames = Between(0, 2);
        } else if (holding == 0 && piece->location.x != target && heldFor < 30) {
          holding = target < piece->location.x ? -1 : 1;
          Post(holding < 0 ? &GameManager::OnLeftButtonDown : &GameManager::OnRightButtonDown);
        } else if (holding != 0) {
          ++heldFor;
          // Now and then the key is let go early; if the piece is still off target, it is pressed
          // again after the wait.
          if (piece->location.x == target || heldFor >= 30 || Roll() < 0.05) {
            Post(holding < 0 ? &GameManager::OnLeftButtonUp : &GameManager::OnRightButtonUp);
            holding = 0;
            waitFrames = Between(0, 4);
          }
        } else if (!dropped) {
          dropped = true;
          if (drop == 1) Post(&GameManager::OnUpButtonDown);
          if (drop >= 2) Post(&GameManager::OnDownButtonDown);
          if (drop == 3) waitFrames = Between(5, 30);
        } else if (drop == 3) {
          // Setting drop to 0 keeps the release from being posted again on the next frame.
          Post(&GameManager::OnDownButtonUp);
          drop = 0;
        }
      }
      Noise();
      Frame();
    }
    if (gm().gameState != GameState::Gameover) {
      gm().Reset();
      Frame();
    }
    if (auto replay = GameRecorder::Get().last()) replays.push_back(*replay);
  }

  std::mt19937 rng{20270103};
  bool good = false;
  int clock = 0;
  double noise = 0.0;
  long long frames = 0;
  std::vector<GameReplay> replays;
};

// Ten columns fit in ten bits, hence the mask and three digits: a full row is 3ff, one with only
// its two outer cells is 201.
std::string Hex(uint16_t row) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03x", static_cast<unsigned>(row & 0x3ff));
  return buf;
}

TEST_F(CorpusBot, RecordsGamesWithTheirVerdicts) {
  const char* out = std::getenv("STACKWELL_CORPUS_OUT");
  ASSERT_TRUE(out) << "set STACKWELL_CORPUS_OUT";
  int games = 300;
  // Text that is not a number reads as 0 and is raised to 1, so at least one game is played.
  if (const char* env = std::getenv("STACKWELL_CORPUS_GAMES")) games = std::max(1, std::atoi(env));
  // The game's random source is seeded apart from the bot's own rng; both need a fixed seed for a
  // run to be repeated.
  engine::Random::Seed(20270103);
  StartToReady();
  for (int i = 0; i < games && !HasFatalFailure(); ++i) PlayGame();
  Unbuild();

  // Opening this way empties an existing file.
  std::ofstream file(out);
  file << "# score frames ok well(rows 0..19, 3 hex digits each) replay(base64)\n";
  int ok = 0;
  for (const GameReplay& replay : replays) {
    const ReplayVerdict v = VerifyReplay(replay);
    ok += v.ok;
    std::string well;
    for (uint16_t row : v.well) well += Hex(row);
    // A game that fails to verify is still written, with 0 in the ok column.
    file << v.score << ' ' << v.frames << ' ' << (v.ok ? 1 : 0) << ' ' << well << ' '
         << Base64Encode(EncodeReplay(replay)) << '\n';
    if (!v.ok) std::printf("not verified: %s\n", v.why.c_str());
  }
  std::printf("corpus: %zu games recorded, %d verify\n", replays.size(), ok);
}

// The e2e scripts' games, played by the replay runner as the e2e tests play them, with other seeds.
TEST(E2eGames, RecordsTheScriptsGamesWithTheirVerdicts) {
  const char* out = std::getenv("STACKWELL_CORPUS_OUT");
  ASSERT_TRUE(out) << "set STACKWELL_CORPUS_OUT";
  std::ofstream file(out, std::ios::app);
  const std::string scripts[] = {STACKWELL_E2E_DIR "/topout.script", STACKWELL_E2E_DIR "/full_game.script"};
  int recorded = 0;
  for (const std::string& script : scripts)
    for (unsigned long long seed = 1; seed <= 12; ++seed) {
      Options options;
      options.headless = true;
      options.dataDir = (std::filesystem::temp_directory_path() / ("stackwell-corpus-" + std::to_string(seed))).string();
      // Emptied before the run as well as after, so that no settings or scores left by an
      // interrupted run reach this game.
      std::filesystem::remove_all(options.dataDir);
      options.seed = seed;
      // The seed also picks the start level, 0 to 3: seed 6 plays at level 2.
      options.sets = {"QuickDown=1", "Level=" + std::to_string(seed % 4)};
      options.script = script;
      GameRecorder::Get().ClearLast();
      RunHeadless(options);
      std::filesystem::remove_all(options.dataDir);
      const std::optional<GameReplay> replay = GameRecorder::Get().last();
      // A script run that leaves no recording is skipped, so fewer than the 24 games may be
      // written.
      if (!replay) continue;
      const ReplayVerdict v = VerifyReplay(*replay);
      std::string well;
      for (uint16_t row : v.well) well += Hex(row);
      file << v.score << ' ' << v.frames << ' ' << (v.ok ? 1 : 0) << ' ' << well << ' '
           << Base64Encode(EncodeReplay(*replay)) << '\n';
      ++recorded;
    }
  std::printf("e2e games: %d recorded\n", recorded);
}

}  // namespace
