#pragma once
// What a sighted player reads off the LCD when it matters, told to a player who cannot see it
// (the page's screen-reader region): a game starts, rows clear with the score, the speed rises,
// the game ends with its score, a new best. Fed the game's state once a frame; platform-free.
#include <cstdint>
#include <vector>

#include "session/GameState.h"

class Announcer {
 public:
  enum class Kind : int32_t { Start, Rows, Speed, Over, Best };
  struct Event {
    Kind kind;
    int count = 0;  // rows cleared, or the new speed
    int score = 0;
  };
  struct Seen {
    GameState state = GameState::None;
    int score = 0;
    int speed = 0;
    int best = 0;
  };

  // The events since the last call, in the order a player would read them.
  const std::vector<Event>& Observe(const Seen& now);

  // Rows cleared by one placement worth `points`, 0 when it cleared none.
  static int RowsFor(int points);

 private:
  std::vector<Event> events_;
  Seen last_;
  bool first_ = true;
  int bestAtStart_ = 0;
};
