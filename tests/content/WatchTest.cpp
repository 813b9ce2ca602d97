// A game from the boards watched on the leaderboard's LCD: it ends as the verifier ends it, the
// controls do what they say, and the player's own game and store are left exactly as they were.
#include <algorithm>
#include <map>
#include <string>

#include "../support/Corpus.h"
#include "../support/GameFixture.h"
#include "board/BaseTile.h"
#include "replay/ReplayVerifier.h"
#include "screen/LeaderboardView.h"
#include "screen/Option.h"
#include "screen/WatchView.h"
#include "services/AudioManager.h"
#include "services/LeaderboardService.h"
#include "services/StoreKeys.h"

namespace {

// The first verified game of the recorded corpus that clears rows, as the server hands it out.
std::string KeptReplay() {
  for (const RecordedGame& g : ReadCorpus(STACKWELL_CORPUS)) {
    if (!g.ok || g.score <= 0 || !g.replay) continue;
    bool cleared = false;
    ReplayPlayback(*g.replay).Advance(1e9, [&cleared](uint64_t, const rules::Game& game) {
      for (const rules::Event& e : game.events()) cleared = cleared || e.kind == rules::Event::Kind::RowsCleared;
    });
    if (cleared) return g.base64;
  }
  return {};
}

GameReplay Decoded(const std::string& base64) {
  std::string why;
  return *DecodeReplay(*Base64Decode(base64), ReplayLimits{}, why);
}

class Watch : public GameFixture {
 protected:
  Watch() {
    LeaderboardService::SetCurrent(&service);
    service.signedIn = true;
    service.userName = "ME";
    kept = KeptReplay();
    service.keptGames.push_back({7, "ZOË", 0, 0, "2027-01-03T06:40:00Z", kept});
    LeaderboardBoard day{"day", {{1, "ZOË", 0, 7}, {2, "GONE", 0, 9}, {3, "OLD", 0, 0}}, std::nullopt};
    service.boards = {day, day, day};
  }
  ~Watch() override { LeaderboardService::SetCurrent(nullptr); }

  // Every key the game keeps, as text: what watching must leave byte for byte.
  std::map<std::string, std::string> StoreNow() {
    std::map<std::string, std::string> all;
    engine::Prefs& p = engine::Prefs::Current();
    for (const StoreKey& k : StoreKeys())
      all[k.name] = k.type == StoreKey::Type::Int     ? std::to_string(p.GetInt(k.name))
                    : k.type == StoreKey::Type::Float ? std::to_string(p.GetFloat(k.name))
                                                      : p.GetString(k.name);
    for (const char* k :
         {GameConfig::TABLE_DATA_KEY_SAVE, GameConfig::RANKING_DATA_KEY_SAVE, RankingReplays::kStoreKey})
      all[k] = p.GetString(k);
    return all;
  }
  // A game under way, paused under the options panel, whose about page opens the boards.
  void PlayThenOpenBoards() {
    StartToReady();
    gm().HighScore(4321);
    gm().OnRotateButtonClick();
    ASSERT_EQ(gm().gameState, GameState::Playing);
    Seconds(2);
    gm().OnLeftButtonDown();
    gm().OnLeftButtonUp();
    Seconds(1);
    gm().OnOptionsButtonClick();
    Step();
    ASSERT_EQ(gm().gameState, GameState::Pause);
    LeaderboardView::instance()->ShowBoards();
    Step();
    ASSERT_TRUE(LeaderboardView::instance()->ShowsBoards());
  }
  WatchView& watch() { return *WatchView::instance(); }

  ScriptedLeaderboardService service;
  std::string kept;
};

TEST_F(Watch, AWatchedGameEndsAsVerifiedAndLeavesThePlayersGameAndStoreAlone) {
  ASSERT_FALSE(kept.empty());
  PlayThenOpenBoards();
  GameManager& g = gm();
  const rules::Well wellBefore = g.tileFilled;
  const int scoreBefore = g.Score();
  const Location pieceBefore = g.currentTile->location;
  // What the player's game keeps: written now, as leaving the app would.
  g.OnApplicationPause(true);
  const auto storeBefore = StoreNow();

  LeaderboardView::instance()->OnRow(0);
  Step();
  ASSERT_TRUE(watch().Watching());
  ASSERT_NE(watch().Playback(), nullptr);
  EXPECT_NE(watch().caption->text().find("ZOË"), std::string::npos);
  EXPECT_FALSE(LeaderboardView::instance()->ShowsBoards());

  // Pause holds the frame; the speed steps x2, x4, x8 and round to x1.
  Seconds(1);
  watch().TogglePause();
  const uint64_t held = watch().Playback()->frame();
  EXPECT_GT(held, 0u);
  Seconds(1);
  EXPECT_EQ(watch().Playback()->frame(), held);
  EXPECT_EQ(watch().playState->text(), "PAUSE");
  watch().TogglePause();
  for (int expected : {2, 4, 8, 1, 2, 4, 8}) {
    watch().Faster();
    EXPECT_EQ(watch().Playback()->speed(), expected);
  }
  const uint64_t before = watch().Playback()->frame();
  Step(60);
  EXPECT_GE(watch().Playback()->frame() - before, 8u * 59u);  // eight of its frames a frame

  for (int i = 0; i < 60 * 60 * 30 && !watch().Playback()->Finished(); ++i) Step();
  ASSERT_TRUE(watch().Playback()->Finished());
  Step();
  const GameReplay replay = Decoded(kept);
  const ReplayVerdict verdict = VerifyReplay(replay);
  const rules::Game& end = watch().Playback()->game();
  EXPECT_EQ(end.score(), verdict.score);
  EXPECT_EQ(end.WellRows(), verdict.well);
  ReplayPlayback alone(replay);
  alone.Advance(1e9);
  EXPECT_EQ(end.nextKind(), alone.game().nextKind());
  // The LCD shows that end: the cells, the final score and GAME OVER, until back.
  for (int x = 0; x < WatchView::kWidth; ++x)
    for (int y = 0; y < WatchView::kHeight; ++y)
      EXPECT_EQ(watch().cells[x][y]->activeSelf(), end.Filled(x, y)) << x << "," << y;
  EXPECT_EQ(watch().score->text(), std::to_string(verdict.score));
  EXPECT_EQ(watch().playState->text(), "GAME OVER");
  Seconds(2);
  EXPECT_TRUE(watch().Watching());

  // Back (the back key) returns to the boards; the player's game is still paused as it was.
  Key(engine::Key::Escape);
  EXPECT_FALSE(watch().Watching());
  EXPECT_TRUE(LeaderboardView::instance()->ShowsBoards());
  EXPECT_EQ(g.gameState, GameState::Pause);
  EXPECT_EQ(g.tileFilled, wellBefore);
  EXPECT_EQ(g.Score(), scoreBefore);
  EXPECT_EQ(g.currentTile->location, pieceBefore);
  EXPECT_EQ(g.HighScore(), 4321);
  g.OnApplicationPause(true);
  EXPECT_EQ(StoreNow(), storeBefore);
}

TEST_F(Watch, TheRowsBlinkAndTheGameIsHeardAsItWasPlayed) {
  PlayThenOpenBoards();
  LeaderboardView::instance()->OnRow(0);
  Step();
  ASSERT_NE(watch().Playback(), nullptr);
  const size_t heardBefore = AudioManager::instance()->PlayedSFX().size();
  // Frame by frame at x1: a lit cell is the well's or the falling piece's; a full row's cells
  // go dark and light again while it blinks.
  int dark = 0;
  for (int i = 0; i < 60 * 60 * 5 && !watch().Playback()->Finished(); ++i) {
    Step();
    const rules::Game& g = watch().Playback()->game();
    const rules::Piece* p = g.current();
    for (int x = 0; x < WatchView::kWidth; ++x)
      for (int y = 0; y < WatchView::kHeight; ++y) {
        bool falling = false;
        if (p && !p->locked)
          for (const rules::Cell& c : p->cells) falling = falling || (p->at.x + c.x == x && p->at.y + c.y == y);
        const bool lit = watch().cells[x][y]->activeSelf();
        if (lit) {
          ASSERT_TRUE(g.Filled(x, y) || falling) << x << "," << y;
        }
        if (!lit && g.Filled(x, y)) ++dark;
      }
  }
  ASSERT_TRUE(watch().Playback()->Finished());
  EXPECT_GT(watch().Playback()->game().score(), 0);
  EXPECT_GT(dark, 0);
  const std::vector<SFXType> played = AudioManager::instance()->PlayedSFX();
  const std::vector<SFXType> heard(played.begin() + static_cast<long>(heardBefore), played.end());
  for (SFXType s : {SFXType::InGround, SFXType::Score, SFXType::GameOver})
    EXPECT_NE(std::find(heard.begin(), heard.end(), s), heard.end()) << SFXTypeName(s);
}

TEST_F(Watch, TheKeysControlThePlaybackAndAFailedReadGoesBackToTheBoards) {
  PlayThenOpenBoards();
  LeaderboardView::instance()->OnRow(0);
  Step();
  ASSERT_NE(watch().Playback(), nullptr);
  Key(engine::Key::Right);  // RIGHT: faster
  EXPECT_EQ(watch().Playback()->speed(), 2);
  Key(engine::Key::Space);  // ROTATE: pause, then go on
  EXPECT_TRUE(watch().Playback()->paused());
  Key(engine::Key::Space);
  EXPECT_FALSE(watch().Playback()->paused());
  Key(engine::Key::Left);  // LEFT: back to the boards
  EXPECT_FALSE(watch().Watching());
  EXPECT_TRUE(LeaderboardView::instance()->ShowsBoards());

  // A game the server does not give (gone, or no network): said, then the boards again.
  LeaderboardView::instance()->OnRow(1);
  Step();
  EXPECT_TRUE(watch().Watching());
  EXPECT_EQ(watch().status->text(), "NO CONNECTION");
  Seconds(2);
  EXPECT_FALSE(watch().Watching());
  EXPECT_TRUE(LeaderboardView::instance()->ShowsBoards());
  // A row with no game kept watches nothing.
  LeaderboardView::instance()->OnRow(2);
  Step();
  EXPECT_FALSE(watch().Watching());
  EXPECT_EQ(gm().gameState, GameState::Pause);
}

// One's own best game from the local ranking: played through the same watch box from the kept
// replay, with no network, to the end the real game had; the game in play waits paused as it was.
TEST_F(Watch, OnesOwnBestGameIsWatchedFromTheRankingToTheEndItHad) {
  service.signedIn = false;
  StartToReady();
  GameManager& g = gm();
  g.LevelSpeed(20);
  g.Level(2);
  g.OnRotateButtonClick();
  ASSERT_EQ(g.gameState, GameState::Playing);
  for (int i = 0; i < 60 * 60 && g.gameState == GameState::Playing; ++i) Step();
  ASSERT_EQ(g.gameState, GameState::Gameover);
  const rules::Well wellAtEnd = g.tileFilled;
  const int scoreAtEnd = g.Score();
  const TileType nextAtEnd = g.NextTileType();
  for (int i = 0; i < 60 * 20 && g.gameState != GameState::Ready; ++i) Step();
  ASSERT_EQ(g.gameState, GameState::Ready);
  ASSERT_EQ(g.rankingReplays.games.size(), 1u);

  // A game of the player's own under way, paused under the options' ranking.
  g.OnRotateButtonClick();
  Seconds(0.5);
  g.OnOptionsButtonClick();
  Step();
  ASSERT_EQ(g.gameState, GameState::Pause);
  const rules::Well pausedWell = g.tileFilled;
  const Location pausedPiece = g.currentTile->location;
  g.OnApplicationPause(true);
  const auto storeBefore = StoreNow();
  Option& options = *gui().optionPanel;
  ASSERT_TRUE(options.rankingMarks[0]->activeSelf());
  EXPECT_FALSE(options.rankingMarks[1]->activeSelf());
  options.OnRankingRowClick(1);  // a row with no game: nothing
  EXPECT_FALSE(watch().Watching());

  options.OnRankingRowClick(0);
  Step();
  ASSERT_TRUE(watch().Watching());
  ASSERT_NE(watch().Playback(), nullptr);
  EXPECT_TRUE(LeaderboardView::instance()->WatchingOwn());
  for (int i = 0; i < 60 * 60 * 5 && !watch().Playback()->Finished(); ++i) Step();
  ASSERT_TRUE(watch().Playback()->Finished());
  Step();
  const rules::Game& end = watch().Playback()->game();
  EXPECT_EQ(end.score(), scoreAtEnd);
  EXPECT_EQ(static_cast<int>(end.nextKind()), static_cast<int>(nextAtEnd));
  for (int x = 0; x < WatchView::kWidth; ++x)
    for (int y = 0; y < WatchView::kHeight; ++y) {
      EXPECT_EQ(end.Filled(x, y), wellAtEnd[x][y]) << x << "," << y;
      EXPECT_EQ(watch().cells[x][y]->activeSelf(), wellAtEnd[x][y]) << x << "," << y;
    }
  EXPECT_EQ(watch().score->text(), std::to_string(scoreAtEnd));

  // Back: the ranking again under the closed leaderboard panel; the game waits as it was.
  Key(engine::Key::Escape);
  EXPECT_FALSE(watch().Watching());
  EXPECT_FALSE(LeaderboardView::instance()->IsOpen());
  EXPECT_TRUE(gui().optionPanel->gameObject()->activeSelf());
  EXPECT_EQ(g.gameState, GameState::Pause);
  EXPECT_EQ(g.tileFilled, pausedWell);
  EXPECT_EQ(g.currentTile->location, pausedPiece);
  g.OnApplicationPause(true);
  EXPECT_EQ(StoreNow(), storeBefore);
}

}  // namespace
