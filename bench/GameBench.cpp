// The game's hot paths, timed on the real scene: a frame of play (logic only and drawn), the
// heap use of a frame, a quick drop, a four-row clear, a store write, saving and restoring a full
// board.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/AllocCount.h"
#include "bench/BenchSession.h"
#include "engine/Device.h"
#include "engine/Prefs.h"
#include "session/GameConfig.h"
#include "session/TableData.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A fresh folder for file stores, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "stackwell-bench-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Rows 0..18, each with one hole (a different column per row): the fullest board a game can hold
// without a row to clear.
std::vector<Location> FullBoard() {
  std::vector<Location> cells;
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 10; ++x)
      if (x != y % 10) cells.push_back({x, y});
  return cells;
}

// Steps one frame of steady play; true when a piece landed during it.
struct PlayLoop {
  explicit PlayLoop(BenchSession& session) : s(session) {}
  BenchSession& s;
  SteadyPlayer player;
  int64_t landings = 0;
  bool Frame() {
    GameManager& g = s.gm();
    const int score = g.Score();
    player.BeforeFrame(g);
    s.Step();
    const bool landed = g.Score() != score;
    landings += landed;
    return landed;
  }
};

void SteadyFrame(benchmark::State& state, bool draw, bool scriptedAds = true) {
  BenchSession s(draw, {}, ":memory:", scriptedAds);
  if (!s.StartGame()) return state.SkipWithError("the game did not start");
  PlayLoop play(s);
  int64_t restarts = 0;
  for (auto _ : state) {
    if (s.gm().gameState != GameState::Playing) {
      state.PauseTiming();
      ++restarts;
      bool ok = s.EnsurePlaying();
      state.ResumeTiming();
      if (!ok) return state.SkipWithError("the game did not restart");
    }
    play.Frame();
    if (draw) s.Draw();
  }
  state.counters["landings"] = static_cast<double>(play.landings);
  state.counters["restarts"] = static_cast<double>(restarts);
}

void BM_SteadyFrameLogic(benchmark::State& state) { SteadyFrame(state, false); }
void BM_SteadyFrameDrawn(benchmark::State& state) { SteadyFrame(state, true); }
void BM_SteadyFrameLogicBuiltInAds(benchmark::State& state) { SteadyFrame(state, false, false); }

// The picture alone, unchanged: the scene's draw calls recorded and found equal to the last
// frame's, so no pixel is drawn.
void BM_DrawOnly(benchmark::State& state) {
  BenchSession s(true);
  if (!s.StartGame()) return state.SkipWithError("the game did not start");
  s.Draw();
  for (auto _ : state) s.Draw();
}

// The whole picture drawn anew, every pixel: what an exposed or resized window pays.
void BM_DrawFull(benchmark::State& state) {
  BenchSession s(true);
  if (!s.StartGame()) return state.SkipWithError("the game did not start");
  for (auto _ : state) s.Draw(true);
}

// A game's picture written as the runner's --screenshot writes it: drawn whole, read back, PNG.
void BM_Screenshot(benchmark::State& state) {
  TempDir dir;
  BenchSession s(true);
  if (!s.StartGame()) return state.SkipWithError("the game did not start");
  const std::string file = (dir.path / "shot.png").string();
  for (auto _ : state) {
    s.Draw(true);
    if (!s.graphics().SavePNG(file)) return state.SkipWithError("the screenshot was not written");
  }
  state.counters["png_bytes"] = static_cast<double>(fs::file_size(file));
}

// 100,000 frames of a bot's games, logic only, as the replay runner plays them: the scripted ad
// network never answers, so the banner wait goes on all game long, asking for the network every
// 0.1 s; the network as this machine reports it, or none. The two must cost the same.
void BotGame(benchmark::State& state, bool networkOff) {
  {
    BenchSession s(false);
    if (networkOff) s.NetworkOff();
    s.ads().SetFill(ScriptedAdSdk::Fill::Pending);
    if (!s.StartGame()) return state.SkipWithError("the game did not start");
    PlayLoop play(s);
    constexpr int kFrames = 100000;
    for (auto _ : state) {
      for (int i = 0; i < kFrames; ++i) {
        if (s.gm().gameState != GameState::Playing && !s.EnsurePlaying()) break;
        play.Frame();
      }
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
    state.counters["network"] = engine::Device::ConnectedToInternet() ? 1 : 0;
  }
}
void BM_BotGame(benchmark::State& state) { BotGame(state, false); }
void BM_BotGameNetworkOff(benchmark::State& state) { BotGame(state, true); }

// Heap use per frame over a stretch of play after a warm-up. A steady frame is one in the life of
// a falling piece: no landing in it, no spawn pending, the same piece before and after.
void Allocations(benchmark::State& state, bool draw, int frames, bool scriptedAds = true) {
  const bool trace = std::getenv("STACKWELL_ALLOC_TRACE") != nullptr;
  for (auto _ : state) {
    BenchSession s(draw, {}, ":memory:", scriptedAds);
    if (!s.StartGame()) return state.SkipWithError("the game did not start");
    PlayLoop play(s);
    for (int i = 0; i < 600; ++i) {  // ten seconds: caches and lists reach their size
      play.Frame();
      if (draw && i >= 540) s.Draw();
    }
    int64_t steadyFrames = 0, steadyNews = 0, steadyMallocs = 0, maxNews = 0, framesWithNews = 0;
    int64_t otherFrames = 0, otherNews = 0;
    bool spawnPending = false;
    alloc_count::Trace(trace, 20);
    for (int i = 0; i < frames; ++i) {
      GameManager& g = s.gm();
      if (g.gameState != GameState::Playing) {
        alloc_count::Track(false);
        if (!s.EnsurePlaying()) return state.SkipWithError("the game did not restart");
        spawnPending = false;
        continue;
      }
      const BaseTile* piece = g.currentTile.get();
      const bool maySteady = !spawnPending && !g.isMatch;
      alloc_count::Track(maySteady || !trace);
      const alloc_count::Counts before = alloc_count::Now();
      const bool landed = play.Frame();
      if (draw) s.Draw();
      const alloc_count::Counts after = alloc_count::Now();
      alloc_count::Track(false);
      const int64_t news = static_cast<int64_t>(after.news - before.news);
      const int64_t mallocs = static_cast<int64_t>(after.mallocs - before.mallocs);
      if (landed) spawnPending = true;
      if (g.currentTile.get() != piece) spawnPending = false;
      const bool steady = maySteady && !landed && g.currentTile.get() == piece && g.gameState == GameState::Playing;
      if (steady) {
        ++steadyFrames;
        steadyNews += news;
        steadyMallocs += mallocs;
        maxNews = std::max(maxNews, news);
        framesWithNews += news > 0;
      } else {
        ++otherFrames;
        otherNews += news;
      }
    }
    alloc_count::Trace(false);
    using benchmark::Counter;
    state.counters["steady_frames"] = static_cast<double>(steadyFrames);
    state.counters["new_per_frame"] = steadyFrames ? static_cast<double>(steadyNews) / steadyFrames : 0.0;
    state.counters["malloc_per_frame"] = steadyFrames ? static_cast<double>(steadyMallocs) / steadyFrames : 0.0;
    state.counters["max_new_frame"] = static_cast<double>(maxNews);
    state.counters["frames_with_new"] = static_cast<double>(framesWithNews);
    state.counters["spawn_frames"] = static_cast<double>(otherFrames);
    state.counters["new_per_spawn_frame"] = otherFrames ? static_cast<double>(otherNews) / otherFrames : 0.0;
    state.counters["landings"] = static_cast<double>(play.landings);
  }
}

void BM_AllocationsLogic(benchmark::State& state) { Allocations(state, false, 3600); }
void BM_AllocationsDrawn(benchmark::State& state) { Allocations(state, true, 300); }
// With the build's own ad SDK (the house ads) rather than the scripted one.
void BM_AllocationsBuiltInAds(benchmark::State& state) { Allocations(state, false, 3600, false); }

// A quick drop from the top of an empty well: the press lands the piece inside the call.
void BM_QuickDrop(benchmark::State& state) {
  BenchSession s(false, {{"QuickDown", 1}, {"AutoLevelUp", 0}});
  if (!s.StartGame()) return state.SkipWithError("the game did not start");
  GameManager& g = s.gm();
  int64_t landed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.ClearLanded();
    s.SpawnFresh(TileType::T);
    s.Step();  // the piece has entered and its fall has begun
    const int score = g.Score();
    state.ResumeTiming();
    g.OnUpButtonDown();
    state.PauseTiming();
    landed += g.Score() == score + 10;
    const BaseTile* piece = g.currentTile.get();
    for (int i = 0; i < 120 && g.currentTile.get() == piece; ++i) s.Step();  // the next piece comes
    state.ResumeTiming();
  }
  if (landed != static_cast<int64_t>(state.iterations())) state.SkipWithError("a quick drop did not land in its call");
}

// An upright bar dropped into a four-row well: from the press, through the blinking rows, to the
// next piece, every frame of it.
void BM_FourRowClear(benchmark::State& state) {
  BenchSession s(false, {{"QuickDown", 1}, {"AutoLevelUp", 0}});
  if (!s.StartGame()) return state.SkipWithError("the game did not start");
  GameManager& g = s.gm();
  std::vector<Location> well;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x)
      if (x != 4) well.push_back({x, y});
  int64_t cleared = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.ClearLanded();
    s.AddLanded(well);
    s.SpawnFresh(TileType::I);
    g.currentTile->SetRotation(2);  // upright, over column 4
    s.Step();
    const int score = g.Score();
    const BaseTile* piece = g.currentTile.get();
    state.ResumeTiming();
    g.OnUpButtonDown();
    for (int i = 0; i < 120 && g.currentTile.get() == piece; ++i, ++frames) s.Step();
    state.PauseTiming();
    cleared += g.Score() == score + 1500;
    state.ResumeTiming();
  }
  if (cleared != static_cast<int64_t>(state.iterations())) return state.SkipWithError("four rows were not cleared");
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

// One Set on the file store (WAL, committed at once), as the options panel writes a setting.
void BM_StoreWriteInt(benchmark::State& state) {
  TempDir dir;
  engine::Prefs prefs;
  if (!prefs.Open((dir.path / "bench.db").string())) return state.SkipWithError("no store");
  int i = 0;
  for (auto _ : state) prefs.SetInt("HightScore", ++i);
}

// The saved game's text of a full board written to the file store.
void BM_StoreWriteTableData(benchmark::State& state) {
  TempDir dir;
  engine::Prefs prefs;
  if (!prefs.Open((dir.path / "bench.db").string())) return state.SkipWithError("no store");
  TableData data(1, 1, 0, FullBoard(), 0, TileType::T, TileType::I);
  std::string texts[2];
  texts[0] = data.ToJson();
  data.score = 10;
  texts[1] = data.ToJson();
  int i = 0;
  for (auto _ : state) prefs.SetString("TableData", texts[++i & 1]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(texts[0].size()));
}

// The app leaves mid-game with 171 landed cells and comes back: the save (JSON, write, durable
// checkpoint) and the restore (read, validate, rebuild the cells, paused).
void BM_SaveRestoreFullBoard(benchmark::State& state) {
  TempDir dir;
  BenchSession s(false, {{"AutoLevelUp", 0}}, (dir.path / "store.db").string());
  if (!s.StartGame()) return state.SkipWithError("the game did not start");
  GameManager& g = s.gm();
  const std::vector<Location> board = FullBoard();
  double saveUs = 0, restoreUs = 0;
  int64_t restored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.ClearLanded();
    s.AddLanded(board);
    if (!g.currentTile) s.SpawnFresh(TileType::T);
    state.ResumeTiming();
    auto t0 = Clock::now();
    GameManagerProbe::SaveTableData(g);
    auto t1 = Clock::now();
    state.PauseTiming();
    GameManagerProbe::RemoveAllTile(g);
    for (auto& column : g.tileFilled) column.fill(false);
    state.ResumeTiming();
    auto t2 = Clock::now();
    const bool ok = g.ReloadDataSave();
    auto t3 = Clock::now();
    state.PauseTiming();
    saveUs += Micros(t1 - t0);
    restoreUs += Micros(t3 - t2);
    restored += ok && g.tiles.size() == 1 && g.tiles[0]->Cells().size() == board.size();
    GameManagerProbe::RemoveAllTile(g);
    for (auto& column : g.tileFilled) column.fill(false);
    g.Resume();
    s.Step();
    state.ResumeTiming();
  }
  if (restored != static_cast<int64_t>(state.iterations())) return state.SkipWithError("the board did not come back");
  using benchmark::Counter;
  state.counters["save_us"] = Counter(saveUs, Counter::kAvgIterations);
  state.counters["restore_us"] = Counter(restoreUs, Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_SteadyFrameLogic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SteadyFrameLogicBuiltInAds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SteadyFrameDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BotGame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BotGameNetworkOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsLogic)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsDrawn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsBuiltInAds)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickDrop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourRowClear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreWriteInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreWriteTableData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRestoreFullBoard)->Unit(benchmark::kMicrosecond);

namespace {

// Keeps each run's time a iteration (or its per-frame counter) to print the goals afterwards.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
      micros[name] = seconds * 1e6;
      if (auto it = run.counters.find("us_per_frame"); it != run.counters.end()) perFrame[name] = it->second.value * 1e6;
    }
  }
  std::map<std::string, double> micros, perFrame;
};

struct Goal {
  const char* figure;
  double now;   // NaN when not run
  double goal;  // the figure is met under it
  const char* unit;
};

double Find(const std::map<std::string, double>& m, const char* name) {
  auto it = m.find(name);
  return it == m.end() ? std::nan("") : it->second;
}

}  // namespace

// Google Benchmark's table, then each figure with its goal, then the ratios CI checks
// (`--check-ratios`: exit 1 when one is over its bound; ratios of one run, never absolute times).
int main(int argc, char** argv) {
  bool check = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--check-ratios") check = true;
    else args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& us = reporter.micros;
  const Goal goals[] = {
      {"frame of play drawn, software renderer, 720 x 1280 (BM_SteadyFrameDrawn)", Find(us, "BM_SteadyFrameDrawn"), 2000, "us"},
      {"unchanged picture drawn again (BM_DrawOnly)", Find(us, "BM_DrawOnly"), 2000, "us"},
      {"whole picture drawn anew, every pixel (BM_DrawFull)", Find(us, "BM_DrawFull"), 2000, "us"},
      {"logic frame (BM_SteadyFrameLogic)", Find(us, "BM_SteadyFrameLogic"), 5, "us"},
      {"100,000-frame bot game, network as reported (BM_BotGame)", Find(reporter.perFrame, "BM_BotGame"), 5, "us/frame"},
      {"100,000-frame bot game, network off (BM_BotGameNetworkOff)", Find(reporter.perFrame, "BM_BotGameNetworkOff"), 5, "us/frame"},
      {"screenshot drawn and written as PNG, 720 x 1280 (BM_Screenshot)", Find(us, "BM_Screenshot") / 1000, 15, "ms"},
  };
  std::printf("\n%-72s %12s %12s  %s\n", "figure", "now", "goal", "");
  for (const Goal& g : goals) {
    if (std::isnan(g.now)) continue;
    std::printf("%-72s %9.2f %-2s < %6.0f %-2s  %s\n", g.figure, g.now, g.unit, g.goal, g.unit,
                g.now < g.goal ? "met" : "MISSED");
  }
  std::printf("(the window's CPU and frame times: bench/window.sh, run by make bench)\n");

  // Ratios within this run: drawing stays a small multiple of the logic, the unchanged picture
  // costs far less than a full one, and the network does not change a game's cost.
  struct Ratio {
    const char* what;
    double value, bound;
  };
  // The bounds against the logic frame were set when it took 3 to 4 µs; it takes under 1 µs now
  // (the loop skips empty Updates and idle start scans), so the same drawing and network costs
  // are bigger multiples of it: the bounds are those costs in microseconds as they were.
  const Ratio ratios[] = {
      {"frame of play drawn / logic frame", Find(us, "BM_SteadyFrameDrawn") / Find(us, "BM_SteadyFrameLogic"), 1500},
      {"unchanged picture / whole picture", Find(us, "BM_DrawOnly") / Find(us, "BM_DrawFull"), 0.5},
      {"bot game with network / without",
       Find(reporter.perFrame, "BM_BotGame") / Find(reporter.perFrame, "BM_BotGameNetworkOff"), 2.5},
  };
  bool ok = true;
  std::printf("\n%-44s %10s %10s\n", "ratio (same run)", "now", "bound");
  for (const Ratio& r : ratios) {
    if (std::isnan(r.value)) continue;
    const bool within = r.value <= r.bound;
    ok = ok && within;
    std::printf("%-44s %10.3f %10.3f  %s\n", r.what, r.value, r.bound, within ? "ok" : "OVER");
  }
  return check && !ok ? 1 : 0;
}
