/*
 * Checks a race against a recorded ghost in two parts: looking up the ghost's score by frame, and
 * lending the day's options to one game. Arm stores the player's own options and puts the day's in
 * force, SetGhost and Follow feed the race, and Finish hands the stored options back once,
 * converting to false when nothing is armed.
 */
#include <gtest/gtest.h>

#include "session/ChallengeRace.h"

namespace {

ChallengeGhost GhostOf(std::vector<std::pair<unsigned long long, long long>> steps) {
  ChallengeGhost g;
  g.name = "ADA";
  g.steps = std::move(steps);
  g.score = g.steps.empty() ? 0 : g.steps.back().second;
  return g;
}

}  // namespace

TEST(ChallengeRace, GhostScoreAndDifferenceFollowTheStepsFrameByFrame) {
  ChallengeRace race;
  race.Arm({}, {}, {});
  race.SetGhost(GhostOf({{40, 10}, {41, 30}, {300, 130}}));
  struct Case {
    unsigned long long frame;
    long long own, ghost;
    const char* difference;
  };
  // A step counts from its own frame on and holds until the next: frame 299 still gives 30, frame
  // 300 gives 130, and the last step lasts to frame 100000. A lead carries a plus sign, a tie is a
  // bare 0.
  const Case cases[] = {{0, 0, 0, "0"},       {39, 0, 0, "0"},      {40, 0, 10, "-10"},
                        {41, 10, 30, "-20"},  {299, 150, 30, "+120"}, {300, 150, 130, "+20"},
                        {100000, 0, 130, "-130"}};
  for (const Case& c : cases) {
    EXPECT_EQ(race.GhostScore(c.frame), c.ghost) << "frame " << c.frame;
    EXPECT_EQ(ChallengeRace::Difference(c.own, race.GhostScore(c.frame)), c.difference) << "frame " << c.frame;
  }
}

TEST(ChallengeRace, PlaysTheDaysOptionsForOneGameAndGivesThePlayersBack) {
  DailyChallenge day;
  day.day = "2027-01-03";
  // The largest 64-bit unsigned value, so a seed narrowed on its way into the ticket would fail
  // the comparison below.
  day.seed = 18446744073709551615ULL;
  day.level = 3;
  day.speed = 5;
  day.autoLevelUp = true;
  day.quickDown = false;
  const ChallengeOptions own{0, 2, 0, 1};
  ChallengeRace race;
  EXPECT_FALSE(race.Finish()) << "nothing armed, nothing to give back";
  race.Arm(day, {"t1", day.seed}, own);
  EXPECT_TRUE(race.Armed());
  EXPECT_EQ(race.Options(), (ChallengeOptions{3, 5, 1, 0}));
  EXPECT_EQ(race.Ticket().seed, day.seed);
  // Armed again (the entry chosen twice): the options kept are still the player's own.
  race.Arm(day, {"t2", day.seed}, race.Options());
  EXPECT_EQ(race.Ticket().id, "t2");
  race.SetGhost(GhostOf({{5, 40}}));
  // Frame 10 is past the ghost's only step at frame 5, hence 40 against the player's 25 below.
  race.Follow(10, 25);
  EXPECT_EQ(race.Finish(), own);
  EXPECT_FALSE(race.Armed());
  EXPECT_FALSE(race.HasGhost());
  // The end stays shown until the next challenge; nothing more is followed.
  race.Follow(20, 99);
  EXPECT_TRUE(race.Followed());
  EXPECT_EQ(race.FollowedGhost(), 40);
  EXPECT_EQ(race.FollowedOwn(), 25);
  EXPECT_FALSE(race.Finish()) << "given back once";
  race.Arm(day, {"t3", day.seed}, own);
  EXPECT_FALSE(race.Followed());
}
