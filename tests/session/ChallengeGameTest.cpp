// The day's challenge on the real scene: its game is played on the day's seed and options, sent
// with its own ticket, raced against the ghost frame by frame, and the player's options are back
// once it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardFixture.h"
#include "engine/Random.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"
#include "session/GameRecorder.h"

namespace {

// Signed in, with no pool of tickets: what is sent is noted.
class NotedLeaderboard final : public LeaderboardService {
 public:
  bool IsSignedIn() const override { return true; }
  std::string LocalUserName() const override { return "BOB"; }
  void ReportScore(long long, std::string_view, ReportDone done) override {
    if (done) done(true);
  }
  void ReportGame(const std::string&, long long score, const std::string& ticket) override {
    sent.push_back({ticket, score});
  }
  std::vector<std::pair<std::string, long long>> sent;
};

class ChallengeGame : public BoardFixture {
 protected:
  ChallengeGame() {
    engine::Random::Seed(34);
    LeaderboardService::SetCurrent(&board);
  }
  ~ChallengeGame() override {
    Unbuild();
    LeaderboardService::SetCurrent(nullptr);
  }
  NotedLeaderboard board;
};

TEST_F(ChallengeGame, PlaysTheDaysSeedAndOptionsRacesTheGhostAndGivesTheOptionsBack) {
  StartToReady();
  GameManager& g = gm();
  g.Level(0);
  g.LevelSpeed(2);
  g.AutoLevelUp(0);
  g.QuickDown(1);

  DailyChallenge day;
  day.day = "2027-01-03";
  day.seed = 1234567890123ULL;
  day.level = 2;
  day.speed = 4;
  day.autoLevelUp = true;
  day.quickDown = false;
  ChallengeGhost ghost;
  ghost.name = "ADA";
  ghost.steps = {{3, 10}, {6, 40}, {9, 100}};
  ghost.score = 100;
  g.PlayChallenge(day, {"challenge-ticket", day.seed});
  g.ChallengeGhostRead(ghost);
  ASSERT_EQ(g.gameState, GameState::Playing);
  EXPECT_EQ(g.NextGameSeed(), day.seed);
  EXPECT_EQ(g.Level(), 2);
  EXPECT_EQ(g.LevelSpeed(), 4);
  EXPECT_EQ(g.AutoLevelUp(), 1);
  EXPECT_EQ(g.QuickDown(), 0);
  EXPECT_FALSE(g.PlayedUnranked());

  // Frame by frame the ghost's score is the leader's at the same frame of their game.
  for (int i = 0; i < 12; ++i) {
    Step(1);
    const unsigned long long frame = GameRecorder::Get().frame();
    ASSERT_TRUE(g.Challenge().Followed());
    EXPECT_EQ(g.Challenge().FollowedFrame(), frame);
    EXPECT_EQ(g.Challenge().FollowedGhost(), ghost.ScoreAt(frame)) << "frame " << frame;
    EXPECT_EQ(g.Challenge().FollowedOwn(), g.Score());
  }
  EXPECT_EQ(g.Challenge().FollowedGhost(), 100);

  // Topped out: sent with the challenge's ticket, the player's own options back.
  GameManagerProbe::RemoveAllTile(g);
  for (auto& column : g.tileFilled) column.fill(false);
  std::vector<Location> cells;
  for (int y = 0; y <= 15; ++y) cells.emplace_back(0, y);
  AddCells(cells);
  Make(TileType::I, {0, 22})->FastMoveDown();
  ASSERT_EQ(g.gameState, GameState::Gameover);
  ASSERT_EQ(board.sent.size(), 1u);
  EXPECT_EQ(board.sent[0].first, "challenge-ticket");
  EXPECT_FALSE(g.Challenge().Armed());
  EXPECT_EQ(g.Level(), 0);
  EXPECT_EQ(g.LevelSpeed(), 2);
  EXPECT_EQ(g.AutoLevelUp(), 0);
  EXPECT_EQ(g.QuickDown(), 1);
  // The end of the race stays to be read.
  EXPECT_TRUE(g.Challenge().Followed());
  EXPECT_EQ(ChallengeRace::Difference(g.Challenge().FollowedOwn(), g.Challenge().FollowedGhost()),
            ChallengeRace::Difference(g.Score(), 100));

  // The next game is an ordinary one, on the player's options and no challenge ticket.
  for (int i = 0; i < 60 * 20 && g.gameState != GameState::Ready; ++i) Step(1);
  ASSERT_EQ(g.gameState, GameState::Ready);
  g.PlayFromIdle();
  Step(1);
  EXPECT_NE(g.NextGameSeed(), day.seed);
  EXPECT_EQ(g.LevelSpeed(), 2);
  EXPECT_FALSE(g.Challenge().Armed());
}

// A game quit in the middle of a challenge: the next start gives the player's options back.
TEST_F(ChallengeGame, AChallengeQuitInTheMiddleGivesThePlayersOptionsBackAtTheNextStart) {
  StartToReady();
  gm().Level(1);
  gm().LevelSpeed(7);
  gm().AutoLevelUp(1);
  gm().QuickDown(1);
  DailyChallenge day;
  day.seed = 99;
  day.level = 3;
  day.speed = 12;
  day.autoLevelUp = false;
  day.quickDown = false;
  gm().PlayChallenge(day, {"challenge-ticket", day.seed});
  Step(30);
  ASSERT_EQ(gm().LevelSpeed(), 12);
  Unbuild();
  StartToReady();
  EXPECT_EQ(gm().Level(), 1);
  EXPECT_EQ(gm().LevelSpeed(), 7);
  EXPECT_EQ(gm().AutoLevelUp(), 1);
  EXPECT_EQ(gm().QuickDown(), 1);
}

}  // namespace
