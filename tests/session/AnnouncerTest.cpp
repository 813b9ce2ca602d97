#include <gtest/gtest.h>

#include <vector>

#include "session/Announcer.h"

namespace {

using Kind = Announcer::Kind;
using Seen = Announcer::Seen;

struct Told {
  Kind kind;
  int count;
  int score;
  bool operator==(const Told&) const = default;
};

std::vector<Told> Feed(Announcer& a, const Seen& s) {
  std::vector<Told> out;
  for (const auto& e : a.Observe(s)) out.push_back({e.kind, e.count, e.score});
  return out;
}

TEST(Announcer, RowsAreCountedFromTheirPoints) {
  const int cases[][2] = {{10, 0}, {100, 1}, {300, 2}, {700, 3}, {1500, 4}, {0, 0}, {110, 0}};
  for (const auto& c : cases) EXPECT_EQ(Announcer::RowsFor(c[0]), c[1]) << c[0];
}

// A whole game as the page sees it frame by frame: what it tells, and what it keeps quiet.
TEST(Announcer, TellsAGameFromStartToANewBest) {
  Announcer a;
  const GameState R = GameState::Ready, P = GameState::Playing, Z = GameState::Pause, O = GameState::Gameover;
  struct Step {
    Seen seen;
    std::vector<Told> told;
  };
  const std::vector<Step> steps = {
      {{R, 400, 1, 400}, {}},  // the first look tells nothing
      {{R, 400, 1, 400}, {}},
      {{P, 0, 1, 400}, {{Kind::Start, 0, 0}}},
      {{P, 10, 1, 400}, {}},  // a piece placed without a row
      {{P, 110, 1, 400}, {{Kind::Rows, 1, 110}}},
      {{Z, 110, 1, 400}, {}},
      {{P, 110, 1, 400}, {}},  // resumed, not started
      {{P, 410, 2, 400}, {{Kind::Rows, 2, 410}, {Kind::Speed, 2, 410}}},
      {{O, 410, 2, 410}, {{Kind::Over, 0, 410}, {Kind::Best, 0, 410}}},
      {{R, 410, 2, 410}, {}},
      {{P, 0, 2, 410}, {{Kind::Start, 0, 0}}},
      {{O, 10, 2, 410}, {{Kind::Over, 0, 10}}},  // no new best this time
  };
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(Feed(a, steps[i].seen), steps[i].told) << "step " << i;
}

}  // namespace
