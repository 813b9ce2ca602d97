#include "session/Announcer.h"

#include "board/BaseTile.h"

int Announcer::RowsFor(int points) {
  for (int rows = 1; rows <= 4; ++rows)
    if (BaseTile::PointsForRows(static_cast<size_t>(rows)) == points) return rows;
  return 0;
}

const std::vector<Announcer::Event>& Announcer::Observe(const Seen& now) {
  events_.clear();
  if (first_) {
    // A game restored on start is not a new one; only what changes from here is told.
    first_ = false;
    last_ = now;
    bestAtStart_ = now.best;
    return events_;
  }
  const bool playing = now.state == GameState::Playing;
  const bool wasInGame = last_.state == GameState::Playing || last_.state == GameState::Pause;
  if (playing && !wasInGame) {
    events_.push_back({Kind::Start, 0, now.score});
    bestAtStart_ = now.best;
  }
  if (playing && wasInGame) {
    if (now.score > last_.score) {
      if (const int rows = RowsFor(now.score - last_.score)) events_.push_back({Kind::Rows, rows, now.score});
    }
    if (now.speed > last_.speed) events_.push_back({Kind::Speed, now.speed, now.score});
  }
  if (now.state == GameState::Gameover && last_.state != GameState::Gameover) {
    // The score is the game's until the idle screen puts the best back on the display.
    events_.push_back({Kind::Over, 0, now.score});
    const int best = now.best > last_.best ? now.best : last_.best;
    if (best > bestAtStart_) events_.push_back({Kind::Best, 0, best});
    bestAtStart_ = best;
  }
  last_ = now;
  return events_;
}
