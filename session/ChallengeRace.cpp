/*
 * Holds the state of one challenge game. Arming it stores the options to give back, following it
 * samples the ghost's score at the player's own frame, and finishing it hands those options over
 * once.
 */
#include "session/ChallengeRace.h"

#include <utility>

void ChallengeRace::Arm(const DailyChallenge& challenge, const LeaderboardTicket& ticket, const ChallengeOptions& own) {
  // A second arm while one waits keeps the options from before the first: those are the player's.
  if (!armed_) own_ = own;
  followed_ = false;
  followedGhost_ = followedOwn_ = 0;
  followedFrame_ = 0;
  challenge_ = challenge;
  ticket_ = ticket;
  armed_ = true;
}

// Without a ghost nothing is noted, so the race stays unfollowed.
void ChallengeRace::Follow(unsigned long long frame, long long own) {
  if (!armed_ || !hasGhost_) return;
  followed_ = true;
  followedFrame_ = frame;
  followedOwn_ = own;
  followedGhost_ = ghost_.ScoreAt(frame);
}

void ChallengeRace::SetGhost(ChallengeGhost ghost) {
  ghost_ = std::move(ghost);
  hasGhost_ = true;
}

ChallengeOptions ChallengeRace::Options() const {
  ChallengeOptions o;
  o.level = challenge_.level;
  o.speed = challenge_.speed;
  o.autoLevelUp = challenge_.autoLevelUp ? 1 : 0;
  o.quickDown = challenge_.quickDown ? 1 : 0;
  return o;
}

// A second call returns nothing; the followed scores stay readable afterwards.
std::optional<ChallengeOptions> ChallengeRace::Finish() {
  if (!armed_) return std::nullopt;
  armed_ = false;
  hasGhost_ = false;
  return own_;
}

// Negative numbers bring their own sign: 100 against 440 gives "-340".
std::string ChallengeRace::Difference(long long own, long long ghost) {
  const long long d = own - ghost;
  return d > 0 ? "+" + std::to_string(d) : std::to_string(d);
}
