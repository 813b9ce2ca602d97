/*
 * Checks what the game writes to the preference store and how it reads it back: the saved table,
 * the ranking, and the replays kept beside the ranking. The Records tests work on the JSON records
 * alone, while the fixture tests play a game, send it background or focus events, take it down
 * with Unbuild and start again on the same store. Text that cannot be read must be moved to a
 * separate key with its content unchanged, and the game must still start. Stored text has to be in
 * place before the first gm() or Step, because start-up is when it is read.
 */
#include <gtest/gtest.h>

#include "board/BaseTile.h"
#include "engine/EventSystem.h"
#include "replay/GameReplay.h"
#include "session/GameConfig.h"
#include "session/GameRecorder.h"
#include "session/RankingData.h"
#include "session/RankingReplays.h"
#include "session/TableData.h"
#include "support/GameFixture.h"

namespace {

TEST(Records, StoredFormIsCompactJsonInDeclarationOrder) {
  // The constructor takes the current kind before the next one, while the JSON writes nextTile
  // first. Here Z, stored as 2, is the current piece and T, stored as 4, is the next.
  TableData data(1, 3, 410, {Location(0, 0), Location(1, 0)}, 1210, TileType::Z, TileType::T);
  EXPECT_EQ(data.ToJson(),
            R"({"locations":[{"x":0,"y":0},{"x":1,"y":0}],"score":1210,"nextTile":4,"curTile":2,)"
            R"("AutoLevelUp":1,"speedLevel":3,"curScoreLevelUp":410})");
  auto back = TableData::FromJson(data.ToJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->locations.size(), 2u);
  EXPECT_EQ(back->curTile, TileType::Z);

  RankingData ranking;
  // Player takes the name first, but its stored form puts the score first.
  ranking.players = {Player("Player", 1500), Player("Player", 300)};
  EXPECT_EQ(ranking.ToJson(), R"({"players":[{"score":1500,"name":"Player"},{"score":300,"name":"Player"}]})");
}

TEST(Records, DamagedTextGivesNoRecord) {
  // The last two texts hold a score that is not a number and one, 99999999999, that is too big for
  // a 32-bit integer.
  for (const char* text : {"", "{", "[]", R"({"players":3})", R"({"players":[{"score":"x","name":"a"}]})",
                           R"({"players":[{"score":99999999999,"name":"a"}]})"})
    EXPECT_FALSE(RankingData::FromJson(text)) << text;
  // Here the first table has a cell without y and the second has its score as a string; one bad
  // field is enough to refuse the whole record.
  for (const char* text : {"", "{", "[]", R"({"locations":[{"x":1}],"score":0,"nextTile":0,"curTile":0,)"
                                          R"("AutoLevelUp":1,"speedLevel":1,"curScoreLevelUp":0})",
                           R"({"locations":[],"score":"0","nextTile":0,"curTile":0,"AutoLevelUp":1,)"
                           R"("speedLevel":1,"curScoreLevelUp":0})"})
    EXPECT_FALSE(TableData::FromJson(text)) << text;
}

// The player's name comes from the store, which a damaged file or a hand edit can fill with
// anything; writing the ranking must neither throw nor leave a text the next start refuses.
TEST(Records, RankingWritesAnyStoredNameAsATextThatReadsBack) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD stands for each byte that is not part of a character
  // With the two bytes of the accented letter this makes 257, one over the limit of 256. Cutting
  // at byte 256 would split the letter, so it is dropped whole and 255 bytes remain.
  const std::string a255(255, 'a');
  struct Case {
    std::string name, stored;
  };
  const Case cases[] = {
      {"Ada\xff", "Ada" + bad},                        // a byte that never starts a character
      {"\x80x", bad + "x"},                            // a lone continuation byte
      {"Bo\xe2\x82", "Bo" + bad + bad},                 // a character cut short
      {"\xed\xa0\x80", bad + bad + bad},               // a surrogate
      {"\xc0\xaf", bad + bad},                          // an overlong slash
      {std::string(300, 'n'), std::string(256, 'n')},  // too long: cut
      {a255 + "\xc3\xa9", a255},                      // the cut falls between characters
      {"\xc3\xa9l\xc3\xa8ve \xf0\x9f\x8e\xae", "\xc3\xa9l\xc3\xa8ve \xf0\x9f\x8e\xae"},  // kept as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    RankingData ranking;
    ranking.players = {Player(c.name, 70)};
    std::string text;
    // Writing must not throw even for invalid UTF-8, since the name is repaired at this point and
    // not when the Player is made.
    ASSERT_NO_THROW(text = ranking.ToJson());
    auto back = RankingData::FromJson(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->players.size(), 1u);
    EXPECT_EQ(back->players[0].name, c.stored);
    EXPECT_EQ(back->players[0].score, 70);
  }
}

using SavedGame = GameFixture;

TEST_F(SavedGame, BackgroundDuringPlaySavesAndTheNextStartRestoresPaused) {
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  // Let a few pieces land.
  for (int i = 0; i < 60 * 8; ++i) Step(1);
  ASSERT_EQ(g.gameState, GameState::Playing);
  g.Score(4321);
  TileType current = g.currentTile->type, next = g.NextTileType();
  std::vector<std::string> landed;
  size_t cells = 0;
  // Landed cells are summed over the tiles because the restored game holds them in one single
  // tile; only the total can be compared.
  for (auto& t : g.tiles) cells += t->Cells().size();
  engine::InputEvent bg{};
  bg.type = engine::InputEvent::Type::Background;
  // The save is made while the event is delivered, so the store can be read on the next line
  // without another frame.
  loop->Deliver(bg);
  std::string saved = engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, "");
  ASSERT_FALSE(saved.empty());

  // A new run on the same store.
  Unbuild();
  Step(2);
  // Fetched again after Unbuild, since g refers to the game that was taken down.
  GameManager& h = gm();
  EXPECT_EQ(h.gameState, GameState::Pause);
  EXPECT_EQ(h.Score(), 4321);
  EXPECT_EQ(h.currentTile->type, current);
  EXPECT_EQ(h.NextTileType(), next);
  ASSERT_EQ(h.tiles.size(), 1u);
  EXPECT_EQ(h.tiles[0]->Cells().size(), cells);
  EXPECT_TRUE(h.IsPause());
  // The pause must also freeze scaled time, or the restored piece would start to fall before the
  // player is ready.
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  EXPECT_FALSE(board().mainViewGrid->activeSelf());
}

TEST_F(SavedGame, LosingFocusMidGameSavesAndPauses) {
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  Step(30);
  engine::InputEvent e{};
  e.type = engine::InputEvent::Type::FocusLost;
  // Losing focus in play does two things: it writes the save, as going to the background does, and
  // it pauses the game.
  loop->Deliver(e);
  EXPECT_EQ(g.gameState, GameState::Pause);
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  EXPECT_NE(engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, ""), "");
  e.type = engine::InputEvent::Type::FocusGained;
  loop->Deliver(e);
  EXPECT_EQ(g.gameState, GameState::Pause);  // the player resumes with the pause button
}

TEST_F(SavedGame, AGameSavedWithAutomaticLevelUpOffComesBackWithTheIndicatorHidden) {
  engine::Prefs::Current().SetString(GameConfig::TABLE_DATA_KEY_SAVE,
                                     R"({"locations":[{"x":0,"y":0}],"score":30,"nextTile":2,"curTile":4,)"
                                     R"("AutoLevelUp":0,"speedLevel":9,"curScoreLevelUp":0})");
  // The save says speed 9 and the preference says 3, so the final check shows which of the two was
  // used.
  engine::Prefs::Current().SetInt("LevelSpeed", 3);
  Step(3);
  EXPECT_EQ(gm().gameState, GameState::Pause);
  EXPECT_EQ(gm().AutoLevelUp(), 0);
  EXPECT_FALSE(gui().levelUpIndicator->activeSelf());
  EXPECT_EQ(gm().LevelSpeed(), 3);  // with the option off the stored speed is kept
}

TEST_F(SavedGame, ASaveDuringTheRowBlinkKeepsTheFullRowForTheNextLandingToClear) {
  // Row 0 full but for columns 4 and 5, where the square falls.
  std::string cells;
  // Builds eight cells, each separated from the one before by a comma. The square, kind 5 in the
  // save below, spawns over columns 4 and 5 and will complete the row.
  for (int x = 0; x < 10; ++x)
    if (x != 4 && x != 5) cells += std::string(cells.empty() ? "" : ",") + R"({"x":)" + std::to_string(x) + R"(,"y":0})";
  // With QuickDown on, one press of the up button drops the piece all the way.
  engine::Prefs::Current().SetInt("QuickDown", 1);
  engine::Prefs::Current().SetString(GameConfig::TABLE_DATA_KEY_SAVE,
                                     R"({"locations":[)" + cells +
                                         R"(],"score":0,"nextTile":0,"curTile":5,"AutoLevelUp":1,"speedLevel":1,)"
                                         R"("curScoreLevelUp":0})");
  Step(3);
  GameManager& g = gm();
  ASSERT_EQ(g.gameState, GameState::Pause);
  // A restored game starts paused and takes no move until it is resumed.
  g.OnPauseRestartButtonClick();
  Step(1);
  g.OnUpButtonDown();  // the square drops into the gap: row 0 is full and starts to blink
  ASSERT_TRUE(g.isMatch);
  // Five frames are short enough for the blink to be still running, so the save catches the full
  // row before it is removed.
  Step(5);
  engine::InputEvent bg{};
  bg.type = engine::InputEvent::Type::Background;
  loop->Deliver(bg);
  auto saved = TableData::FromJson(engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, ""));
  ASSERT_TRUE(saved);
  int rowZero = 0;
  // The eight cells from the save and the square's two lower ones make ten; a save that left out
  // the landed piece would give eight.
  for (const Location& l : saved->locations) rowZero += l.y == 0 ? 1 : 0;
  EXPECT_EQ(rowZero, 10);  // the landed square's cells are among them
  // The save still names the landed square, as the next piece, kind 0, has not yet come in.
  EXPECT_EQ(saved->curTile, TileType::Square);
}

TEST_F(SavedGame, BackgroundWhilePausedWritesNothing) {
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  // Pausing with the button does not save, and neither does the background event that follows, so
  // the key must still read as empty.
  g.OnPauseRestartButtonClick();
  engine::InputEvent bg{};
  bg.type = engine::InputEvent::Type::Background;
  loop->Deliver(bg);
  EXPECT_EQ(engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, ""), "");
}

TEST_F(SavedGame, DamagedSavesAreKeptAsideAndTheGameStartsClean) {
  // A thousand copies of one valid cell: each is within the board, but the list is longer than the
  // 250 cells that a board of 10 by 25 can hold.
  std::string million = R"({"locations":[)";
  for (int i = 0; i < 1000; ++i) million += std::string(i ? "," : "") + R"({"x":1,"y":1})";
  million += R"(],"score":0,"nextTile":0,"curTile":0,"AutoLevelUp":1,"speedLevel":1,"curScoreLevelUp":0})";
  // Builds a save that is well formed apart from what the caller passes in: the cells, or the kind
  // of the next piece. Column 50, row -3 and kind 9 are each out of range.
  auto save = [](const char* cells, int kind) {
    return std::string(R"({"locations":[)") + cells + R"(],"score":5,"nextTile":)" + std::to_string(kind) +
           R"(,"curTile":1,"AutoLevelUp":1,"speedLevel":3,"curScoreLevelUp":0})";
  };
  const std::string cases[] = {"{", R"({"locations":"x"})", save(R"({"x":50,"y":0})", 1), save(R"({"x":0,"y":-3})", 1),
                               save(R"({"x":0,"y":0})", 9), million};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    // Every case needs its own start, with the damaged text stored before the game is built again.
    Unbuild();
    engine::Prefs::Current().SetString(GameConfig::TABLE_DATA_KEY_SAVE, text);
    engine::LogCapture log;
    StartToReady();
    EXPECT_TRUE(log.Contains("Saved game could not be read"));
    // The default "x" tells a key that was emptied from one that is absent; the save must be
    // cleared so that the next start does not meet it again.
    EXPECT_EQ(engine::Prefs::Current().GetString(GameConfig::TABLE_DATA_KEY_SAVE, "x"), "");
    EXPECT_EQ(engine::Prefs::Current().GetString("TableDataDamaged", ""), text);
    EXPECT_TRUE(gm().tiles.empty());
  }
}

TEST_F(SavedGame, ADamagedRankingIsKeptAsideAndStartsEmpty) {
  engine::Prefs::Current().SetString(GameConfig::RANKING_DATA_KEY_SAVE, R"({"players":[{"score":"lots"}]})");
  // The ranking is read when the game is built, so no frame has to run before this check.
  EXPECT_TRUE(gm().rankingData.players.empty());
  EXPECT_EQ(engine::Prefs::Current().GetString("RankingDataDamaged", ""), R"({"players":[{"score":"lots"}]})");
}

TEST_F(SavedGame, ARestoredGameWhosePieceCannotEnterEndsAndReachesTheIdleScreen) {
  // A full column under the spawn cell: the first piece lands as soon as the game goes on.
  std::string cells;
  // Fills column 4 from row 0 to row 19. The current piece is kind 4, a T, whose spawn cells
  // include (4, 19), so it has no room to come in.
  for (int y = 0; y < 20; ++y) cells += std::string(y ? "," : "") + R"({"x":4,"y":)" + std::to_string(y) + "}";
  engine::Prefs::Current().SetString(GameConfig::TABLE_DATA_KEY_SAVE,
                                     R"({"locations":[)" + cells +
                                         R"(],"score":70,"nextTile":2,"curTile":4,"AutoLevelUp":1,"speedLevel":2,)"
                                         R"("curScoreLevelUp":0})");
  Step(3);
  Step(60);
  ASSERT_EQ(gm().gameState, GameState::Pause);  // nothing moves in a paused game
  gm().OnPauseRestartButtonClick();
  // One frame after the resume is enough for the game to end.
  Step(1);
  EXPECT_EQ(gm().gameState, GameState::Gameover);
  for (int i = 0; i < 60 * 10 && gm().gameState != GameState::Ready; ++i) Step(1);
  EXPECT_EQ(gm().gameState, GameState::Ready);
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  // The score of 70 came from the save, so a restored game that ends at once still counts for the
  // high score.
  EXPECT_EQ(gm().HighScore(), 70);
}

TEST_F(SavedGame, RankingKeepsTheBestEightAndNeedsStrictlyMoreToEnterAFullOne) {
  GameManager& g = gm();
  // Eight scores fill the ranking, with 500 as the lowest.
  for (int s : {900, 800, 700, 600, 550, 540, 520, 500}) g.AddPlayerToRanking(Player("p", s));
  std::string stored = engine::Prefs::Current().GetString(GameConfig::RANKING_DATA_KEY_SAVE, "");
  g.AddPlayerToRanking(Player("late", 500));
  // A tie with the lowest row changes nothing, so the stored text must be the same to the byte.
  EXPECT_EQ(engine::Prefs::Current().GetString(GameConfig::RANKING_DATA_KEY_SAVE, ""), stored);
  g.AddPlayerToRanking(Player("late", 501));
  ASSERT_EQ(g.rankingData.players.size(), 8u);
  EXPECT_EQ(g.rankingData.players.back().score, 501);
  // The 501 has pushed out the old 500, and the late 500 never got in.
  for (const Player& p : g.rankingData.players) EXPECT_NE(p.score, 500);
}

TEST_F(SavedGame, AGameOverWithABadStoredNameStillEntersTheRanking) {
  engine::Prefs::Current().SetString(GameConfig::NAME_KEY_SAVE, "Ada\xff");
  StartToReady();
  GameManager& g = gm();
  GameManagerProbe::Play(g);
  // A taken cell in row 19 is what makes the game count as over; without it GameOver would leave
  // the game playing.
  g.tileFilled[0][19] = true;
  g.Score(90);
  g.GameOver();
  for (int i = 0; i < 60 * 5 && g.gameState != GameState::Ready; ++i) Step(1);
  ASSERT_EQ(g.gameState, GameState::Ready);
  auto stored = RankingData::FromJson(engine::Prefs::Current().GetString(GameConfig::RANKING_DATA_KEY_SAVE, ""));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->players.size(), 1u);
  // The byte 0xff comes back as the three bytes of U+FFFD, so the entry is kept with a repaired
  // name and not lost.
  EXPECT_EQ(stored->players[0].name, "Ada\xEF\xBF\xBD");
  EXPECT_EQ(stored->players[0].score, 90);
}

// Adds a way to finish a whole game in one call. It runs frames until Ready, up to ten seconds of
// them, so that the next call can start another game on the same manager.
class KeptReplays : public GameFixture {
 protected:
  // A game that tops out at once with `score` points, recorded as any game is.
  void TopOutWith(GameManager& g, int score) {
    GameManagerProbe::Play(g);
    g.tileFilled[0][19] = true;
    g.Score(score);
    g.GameOver();
    for (int i = 0; i < 60 * 10 && g.gameState != GameState::Ready; ++i) Step(1);
    // A fatal check inside a helper returns from the helper only; the test that called it goes on.
    ASSERT_EQ(g.gameState, GameState::Ready);
  }
};

// Reads the replays from the store and not from the manager's memory, so the tests see what was
// really written. The result is empty when the text is refused.
std::optional<RankingReplays> StoredReplays() {
  return RankingReplays::FromJson(engine::Prefs::Current().GetString(RankingReplays::kStoreKey, ""));
}

TEST(Records, KeptReplaysThatCannotBeTheRankingsGamesGiveNoRecord) {
  GameReplay replay;
  replay.score = 70;
  replay.AddFrame(4);
  // The replay holds the score 70 inside its own bytes, and the JSON row states it again; the two
  // must agree, which is why a row with 71 is refused below.
  const std::string good = Base64Encode(EncodeReplay(replay));
  const std::string ok = R"({"games":[{"score":70,"name":"Ada","replay":")" + good + R"("}]})";
  auto back = RankingReplays::FromJson(ok);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ToJson(), ok);
  std::string nine = R"({"games":[)";
  // Nine valid games, one more than the ranking has rows, so only their number can be the reason
  // for the refusal.
  for (int i = 0; i < 9; ++i)
    nine += std::string(i ? "," : "") + R"({"score":70,"name":"Ada","replay":")" + good + R"("})";
  nine += "]}";
  const std::string cases[] = {
      "{",
      R"({"games":{}})",
      nine,
      R"({"games":[{"score":70,"name":"Ada","replay":"not base64!"}]})",      // does not decode
      R"({"games":[{"score":71,"name":"Ada","replay":")" + good + R"("}]})",  // another game's
      R"({"games":[{"score":70,"name":"Ada","replay":")" + std::string(100000, 'A') +
          R"("}]})",  // longer than a replay
      R"({"games":[{"score":70,"name":7,"replay":")" + good + R"("}]})",
  };
  for (const std::string& text : cases) EXPECT_FALSE(RankingReplays::FromJson(text)) << text.substr(0, 80);
}

// The ranking's games keep their replays beside it: one per row, never more than the rows, the
// ranking's own text as it always was.
TEST_F(KeptReplays, TheRankingsGamesKeepTheirReplaysAndNoMoreThanItsRows) {
  StartToReady();
  GameManager& g = gm();
  // Ten games in rising order: 100 and 200 are pushed out of the eight rows, which leaves 300 to
  // 1000.
  for (int score : {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}) TopOutWith(g, score);
  ASSERT_EQ(g.rankingData.players.size(), 8u);
  auto stored = StoredReplays();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->games.size(), 8u);
  // ForRows gives one entry for each ranking row, in the same order, and null where a row has no
  // kept game.
  const auto rows = stored->ForRows(g.rankingData.players);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_NE(rows[i], nullptr) << i;
    std::string why;
    auto replay = DecodeReplay(*Base64Decode(rows[i]->replay), ReplayLimits{}, why);
    ASSERT_TRUE(replay) << why;
    // Matching the decoded score to the row shows that the replay belongs to that very game and
    // not just to some game in the list.
    EXPECT_EQ(replay->score, g.rankingData.players[i].score);
    EXPECT_GE(replay->score, 300);
  }
  // A search from the end limited to position 0 finds the text only at the very start, so this is
  // a prefix check.
  EXPECT_EQ(
      engine::Prefs::Current().GetString(GameConfig::RANKING_DATA_KEY_SAVE, "").rfind(R"({"players":[{"score":)", 0),
      0u);

  // A game too low for the ranking keeps nothing; the next start reads the same games.
  const std::string before = engine::Prefs::Current().GetString(RankingReplays::kStoreKey, "");
  TopOutWith(g, 50);
  EXPECT_EQ(engine::Prefs::Current().GetString(RankingReplays::kStoreKey, ""), before);
  Unbuild();
  StartToReady();
  // The games read at start-up must write out as the same text, which shows that nothing was lost
  // or reordered.
  EXPECT_EQ(gm().rankingReplays.ToJson(), before);
}

// A store from before replays were kept: its rows have no game, a new game has one, and nothing
// that was stored changes shape. A kept text that cannot be read is set aside like the others.
TEST_F(KeptReplays, AnOlderStoreHasNoGamesForItsRowsAndADamagedOneIsKeptAside) {
  const std::string ranking = R"({"players":[{"score":900,"name":"Old"},{"score":40,"name":"Old"}]})";
  engine::Prefs::Current().SetString(GameConfig::RANKING_DATA_KEY_SAVE, ranking);
  StartToReady();
  GameManager& g = gm();
  EXPECT_TRUE(g.rankingReplays.games.empty());
  // The 300 lands between the stored 900 and 40, so the row with a game sits between two rows
  // without one.
  TopOutWith(g, 300);
  auto rows = g.rankingReplays.ForRows(g.rankingData.players);
  ASSERT_EQ(rows.size(), 3u);
  int withGame = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]) {
      ++withGame;
      EXPECT_EQ(g.rankingData.players[i].score, 300);
    }
  // Exactly one row may have a game; matching the old rows to the new replay would raise this
  // number.
  EXPECT_EQ(withGame, 1);

  Unbuild();
  // Only the replays are damaged here. The ranking is stored under its own key, so its three rows
  // must come through the start untouched.
  engine::Prefs::Current().SetString(RankingReplays::kStoreKey, R"({"games":[{"score":"x"}]})");
  engine::LogCapture log;
  StartToReady();
  EXPECT_TRUE(gm().rankingReplays.games.empty());
  EXPECT_EQ(gm().rankingData.players.size(), 3u);
  EXPECT_EQ(engine::Prefs::Current().GetString(RankingReplays::kDamagedKey, ""), R"({"games":[{"score":"x"}]})");
  EXPECT_TRUE(log.Contains("kept under RankingReplaysDamaged"));
}

TEST_F(SavedGame, LogTileFillWritesTheSeparatorAndTwentyRows) {
  GameManager& g = gm();
  engine::LogCapture log;
  g.LogTileFill();
  // One separator and one line for each of the twenty rows of the well; the five rows above it are
  // not written.
  ASSERT_EQ(log.Lines().size(), 21u);
  EXPECT_EQ(log.Lines()[0], "error: ===================");
  EXPECT_EQ(log.Lines()[1], "error: 0 0 0 0 0 0 0 0 0 0 \n");
}

}  // namespace
