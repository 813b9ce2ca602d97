// What the server spends verifying games: the recorded corpus (tests/rules/corpus/games.txt, a
// few hundred games of every kind) replayed through the rules, as CPU per ten minutes of play.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "replay/ReplayVerifier.h"
#include "tests/support/Corpus.h"

namespace {

std::vector<GameReplay> LoadCorpus() {
  std::vector<GameReplay> games;
  for (RecordedGame& g : ReadCorpus(STACKWELL_CORPUS))
    if (g.replay) games.push_back(std::move(*g.replay));
  return games;
}

const std::vector<GameReplay>& Corpus() {
  static const std::vector<GameReplay> games = LoadCorpus();
  return games;
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The whole corpus once per iteration; the counter is CPU milliseconds per ten minutes of play.
void BM_VerifyCorpus(benchmark::State& state) {
  const auto& games = Corpus();
  if (games.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  double played = 0, cpu = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    for (const GameReplay& g : games) {
      ReplayVerdict v = VerifyReplay(g);
      benchmark::DoNotOptimize(v.score);
      played += v.seconds;
    }
    cpu += CpuSeconds() - start;
  }
  state.counters["games"] = static_cast<double>(games.size());
  state.counters["ms_per_10min"] = cpu * 1000 * 600 / played;
}
BENCHMARK(BM_VerifyCorpus)->Unit(benchmark::kMillisecond);

// The longest game of the corpus alone: the fixed cost per game is part of the figure.
void BM_VerifyLongestGame(benchmark::State& state) {
  const auto& games = Corpus();
  if (games.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  const GameReplay* longest = &games.front();
  for (const GameReplay& g : games)
    if (g.FrameCount() > longest->FrameCount()) longest = &g;
  for (auto _ : state) {
    ReplayVerdict v = VerifyReplay(*longest);
    benchmark::DoNotOptimize(v.score);
  }
  state.counters["frames"] = static_cast<double>(longest->FrameCount());
  state.counters["seconds_of_play"] = longest->Seconds();
}
BENCHMARK(BM_VerifyLongestGame)->Unit(benchmark::kMicrosecond);

// The same game's score steps (a daily challenge's ghost): a second pass through the rules,
// done once per challenge game after its verification.
void BM_GhostOfLongestGame(benchmark::State& state) {
  const auto& games = Corpus();
  if (games.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  const GameReplay* longest = &games.front();
  for (const GameReplay& g : games)
    if (g.FrameCount() > longest->FrameCount()) longest = &g;
  std::size_t steps = 0;
  for (auto _ : state) {
    const std::vector<ScoreStep> ghost = ReplayScoreSteps(*longest);
    steps = ghost.size();
    benchmark::DoNotOptimize(steps);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_GhostOfLongestGame)->Unit(benchmark::kMicrosecond);

// Several threads verifying the corpus at once, as the server's workers do.
void BM_VerifyCorpusOnThreads(benchmark::State& state) {
  const auto& games = Corpus();
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&games, t, threads] {
        for (size_t i = static_cast<size_t>(t); i < games.size(); i += static_cast<size_t>(threads))
          benchmark::DoNotOptimize(VerifyReplay(games[i]).score);
      });
    for (std::thread& w : workers) w.join();
  }
  state.counters["games_per_s"] = benchmark::Counter(static_cast<double>(games.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VerifyCorpusOnThreads)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
