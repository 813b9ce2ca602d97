#pragma once
#include <optional>
#include <string>

#include "services/LeaderboardService.h"

// The options a challenge fixes for its one game; the player's own are kept aside meanwhile.
struct ChallengeOptions {
  int level = 0;
  int speed = 1;
  int autoLevelUp = 0;  // stored as the switches are: 1 on
  int quickDown = 0;
  bool operator==(const ChallengeOptions&) const = default;
};

// The day's challenge as one game: its seed and options for that game only, its ticket, and the
// leader's ghost raced beside the own score.
class ChallengeRace {
 public:
  // The next game is the day's challenge; `own` are the player's options, back after it.
  void Arm(const DailyChallenge& challenge, const LeaderboardTicket& ticket, const ChallengeOptions& own);
  void SetGhost(ChallengeGhost ghost);
  // The options the challenge game is played with.
  ChallengeOptions Options() const;
  // The challenge game ended (or was given up): the player's own options, to be put back.
  std::optional<ChallengeOptions> Finish();

  bool Armed() const { return armed_; }
  bool HasGhost() const { return hasGhost_; }
  const DailyChallenge& Challenge() const { return challenge_; }
  const LeaderboardTicket& Ticket() const { return ticket_; }
  const ChallengeGhost& Ghost() const { return ghost_; }
  // The leader's score once `frame` frames of their game were played.
  long long GhostScore(unsigned long long frame) const { return hasGhost_ ? ghost_.ScoreAt(frame) : 0; }
  // The game is at `frame` with `own` points: the ghost's score there is noted, and stays shown
  // once the game ended, until the next challenge.
  void Follow(unsigned long long frame, long long own);
  bool Followed() const { return followed_; }
  long long FollowedGhost() const { return followedGhost_; }
  long long FollowedOwn() const { return followedOwn_; }
  unsigned long long FollowedFrame() const { return followedFrame_; }
  // An ordinary game started: the last race is no longer shown.
  void Forget() { followed_ = false; }
  // "+120", "-340", "0": the own score against the ghost's.
  static std::string Difference(long long own, long long ghost);

 private:
  DailyChallenge challenge_;
  LeaderboardTicket ticket_;
  ChallengeGhost ghost_;
  ChallengeOptions own_;
  long long followedGhost_ = 0, followedOwn_ = 0;
  unsigned long long followedFrame_ = 0;
  bool followed_ = false;
  bool armed_ = false;
  bool hasGhost_ = false;
};
