// The day's challenge on the real scene: its game is played on the day's seed and options, sent
// with its own ticket, raced against the ghost frame by frame, and the player's options are back
// once it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardFixture.h"
#include "content/SceneBuilder.h"
#include "engine/Prefs.h"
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
  void ReadGhost(std::function<void(bool, const ChallengeGhost&)> done) override {
    if (done) done(ghostKept, ghost);
  }
  std::optional<LeaderboardTicket> PeekTicket() override {
    if (pool.empty()) return std::nullopt;
    return LeaderboardTicket{pool, 5};
  }
  bool TakeTicket(const std::string& id) override {
    if (id.empty() || id != pool) return false;
    pool.clear();
    return true;
  }
  std::vector<std::pair<std::string, long long>> sent;
  bool ghostKept = false;
  ChallengeGhost ghost;
  std::string pool;  // one ordinary ticket, when set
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

  bool LocalOnlyShown() { return gui().localOnlyNotice->activeSelf(); }
  bool GhostShown() {
    engine::GameObject* ghost = nullptr;
    for (size_t i = 0; i < scene->rootCount() && !ghost; ++i) ghost = build::FindDeep(scene->GetRoot(i), "ghostScore");
    return ghost && ghost->activeSelf();
  }
  void ToIdle() {
    for (int i = 0; i < 60 * 20 && gm().gameState != GameState::Ready; ++i) Step(1);
    ASSERT_EQ(gm().gameState, GameState::Ready);
  }
  static DailyChallenge Day() {
    DailyChallenge day;
    day.day = "2027-01-03";
    day.seed = 1234567890123ULL;
    day.level = 0;
    day.speed = 3;
    day.autoLevelUp = true;
    day.quickDown = false;
    return day;
  }
};

TEST_F(ChallengeGame, PlaysTheDaysSeedAndOptionsRacesTheGhostAndGivesTheOptionsBack) {
  StartToReady();
  GameManager& g = gm();
  g.Level(0);
  g.LevelSpeed(2);
  g.AutoLevelUp(0);
  g.QuickDown(1);

  // The day's options differ from the player's in every field.
  DailyChallenge day = Day();
  day.level = 2;
  day.speed = 4;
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

// A challenge game saved as the app left goes on at the next start as the challenge: the day's
// options stay, the ghost of its day is raced again from the frame it was saved at, and the
// player's options come back at its end. A restored game has no replay from its start, so it is
// not sent and says LOCAL ONLY; once its day is over there is no ghost to race.
TEST_F(ChallengeGame, ASavedChallengeGameGoesOnRacingItsDaysGhostAndStaysLocal) {
  for (const char* ghostDay : {"2027-01-03", "2027-01-04"}) {
    SCOPED_TRACE(ghostDay);
    Unbuild();
    engine::Prefs::Current().DeleteKey(GameConfig::TABLE_DATA_KEY_SAVE);
    board.sent.clear();
    board.ghost = {};
    board.ghost.day = "2027-01-03";
    board.ghost.steps = {{3, 10}, {40, 70}, {90, 300}};
    board.ghost.score = 300;
    board.ghostKept = true;
    StartToReady();
    gm().Level(1);
    gm().LevelSpeed(7);
    gm().AutoLevelUp(0);
    gm().QuickDown(1);
    gm().PlayChallenge(Day(), {"challenge-ticket", Day().seed});
    gm().ChallengeGhostRead(board.ghost);
    Step(30);
    const unsigned long long savedAt = GameRecorder::Get().frame();
    gm().OnApplicationPause(true);

    Unbuild();
    board.ghost.day = ghostDay;
    // A start that quits again before the game goes on finds it as it was.
    Step(3);
    ASSERT_TRUE(gm().Challenge().Armed());
    Unbuild();
    Step(3);
    GameManager& g = gm();
    ASSERT_EQ(g.gameState, GameState::Pause);
    ASSERT_TRUE(g.Challenge().Armed());
    EXPECT_EQ(g.Challenge().Challenge().day, "2027-01-03");
    EXPECT_EQ(g.Challenge().Ticket().id, "challenge-ticket");
    EXPECT_EQ(g.LevelSpeed(), 3);
    EXPECT_EQ(g.QuickDown(), 0);
    EXPECT_TRUE(g.PlayedUnranked());
    g.OnPauseRestartButtonClick();
    Step(20);
    const bool sameDay = std::string(ghostDay) == "2027-01-03";
    ASSERT_EQ(g.Challenge().Followed(), sameDay);
    if (sameDay) {
      EXPECT_EQ(g.Challenge().FollowedFrame(), savedAt + 20);
      EXPECT_EQ(g.Challenge().FollowedGhost(), board.ghost.ScoreAt(savedAt + 20));
    }
    Step(1);
    EXPECT_TRUE(LocalOnlyShown());

    TopOutNow();
    EXPECT_TRUE(board.sent.empty());
    EXPECT_FALSE(g.Challenge().Armed());
    EXPECT_EQ(g.Level(), 1);
    EXPECT_EQ(g.LevelSpeed(), 7);
    EXPECT_EQ(g.AutoLevelUp(), 0);
    EXPECT_EQ(g.QuickDown(), 1);
    ToIdle();
    EXPECT_TRUE(LocalOnlyShown());
    // Nothing of it is left for the start after.
    Unbuild();
    StartToReady();
    EXPECT_FALSE(gm().Challenge().Armed());
    EXPECT_EQ(gm().LevelSpeed(), 7);
  }
}

// A challenge game that cannot reach the challenge's board (an option changed under it) says
// LOCAL ONLY at its end as an ordinary one would, until the next game on a ticket; the race's
// numbers stay until the next game and do not come back after it.
TEST_F(ChallengeGame, AChallengeThatStaysLocalSaysSoAndItsRaceGoesWithTheNextGame) {
  StartToReady();
  GameManager& g = gm();
  g.PlayChallenge(Day(), {"challenge-ticket", Day().seed});
  ChallengeGhost ghost;
  ghost.steps = {{3, 10}};
  ghost.score = 10;
  g.ChallengeGhostRead(ghost);
  Step(10);
  EXPECT_FALSE(LocalOnlyShown());
  EXPECT_TRUE(GhostShown());
  GameRecorder::Get().Spoil("an option of play changed under the game");
  Step(1);
  EXPECT_TRUE(LocalOnlyShown());
  TopOutNow();
  EXPECT_TRUE(board.sent.empty());
  ToIdle();
  Step(1);
  EXPECT_TRUE(LocalOnlyShown());
  EXPECT_TRUE(GhostShown());

  // The next game is played on a ticket: neither is shown, during it or after it.
  board.pool = "pool-ticket";
  g.PlayFromIdle();
  Step(2);
  ASSERT_EQ(g.gameState, GameState::Playing);
  EXPECT_FALSE(LocalOnlyShown());
  EXPECT_FALSE(GhostShown());
  TopOutNow();
  ASSERT_EQ(board.sent.size(), 1u);
  EXPECT_EQ(board.sent[0].first, "pool-ticket");
  ToIdle();
  Step(1);
  EXPECT_FALSE(LocalOnlyShown());
  EXPECT_FALSE(GhostShown());
}

}  // namespace
