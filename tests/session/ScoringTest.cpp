/*
 * Checks the scoring side of the game: the table of stored settings, the clamped speed level, the
 * progress towards the next level, and the score arithmetic near the 32-bit limits. The Scoring
 * fixture opens a fresh store and an empty scene. Each of its tests then calls Create() to build
 * the displays and the controller, changes values through the controller's setters, and compares
 * three places: the getters, the stored integers and the digits on the displays. Values a test
 * wants the controller to find at creation must be stored before Create(). Progress that play
 * alone would not reach is set through GameManagerProbe.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Drawable.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "screen/NumberScore.h"
#include "services/LeaderboardService.h"
#include "session/GameManager.h"
#include "session/GameManagerProbe.h"
#include "session/ScoreMath.h"
#include "session/StoreKeys.h"

namespace {

// Builds one digit display as a child of parent, with one Text per cell, in order. With extra set,
// the cells from index 6 on start inactive, so an 8-cell display shows six digits until a longer
// number needs the rest.
NumberScore* MakeDisplay(engine::GameObject* parent, const std::string& name, int cells, bool extra) {
  engine::GameObject* o = parent->CreateChild(name);
  auto* display = o->AddComponent<NumberScore>();
  display->extraScore = extra;
  for (int i = 0; i < cells; ++i) {
    engine::GameObject* cell = o->CreateChild(name + std::to_string(i));
    display->number.emplace_back(cell->AddComponent<engine::Text>());
    if (extra && i >= 6) cell->SetActive(false);
  }
  return display;
}

// A bare scene: the heads-up display with its digit displays, then the controller, which
// re-applies the stored settings when it is created. No frame runs.
class Scoring : public ::testing::Test {
 protected:
  Scoring() {
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    // Each test gets a store of its own, so a value written by one cannot become the starting
    // point of another.
    engine::Prefs::Current().Open(":memory:");
    scene = std::make_unique<engine::Scene>();
  }
  ~Scoring() override {
    // The scene is destroyed first, while the scheduler, the resources and the store are still
    // there. Left to the member's own destruction, it would go only after this body had closed the
    // store.
    scene.reset();
    engine::Scheduler::Get().Clear();
    engine::Resources::Clear();
    engine::Prefs::Current().Close();
    engine::Time::Reset();
    LeaderboardService::SetCurrent(nullptr);
  }

  // Kept apart from the constructor so that a test can fill the store first. The displays must be
  // attached to gui before the controller is added, because its creation already shows the stored
  // values on them.
  GameManager& Create() {
    engine::GameObject* hud = scene->CreateObject("HUD");
    gui = hud->AddComponent<GUIManager>();
    gui->score = MakeDisplay(hud, "score", 8, true);
    gui->level = MakeDisplay(hud, "level", 2, false);
    gui->speed = MakeDisplay(hud, "speed", 2, false);
    gui->textLevelUp = hud->CreateChild("textLevelUp")->AddComponent<engine::Text>();
    game = scene->CreateObject("Board")->AddComponent<GameManager>();
    return *game;
  }
  std::string Percent() const { return gui->textLevelUp->text(); }
  // Reads the store directly, past the controller's getters. INT_MIN stands for a missing key, so
  // a value that was never written cannot pass for a real 0 or 1.
  int StoredInt(const char* key) const { return engine::Prefs::Current().GetInt(key, INT_MIN); }

  std::unique_ptr<engine::Scene> scene;
  // Both pointers refer to components that belong to the scene. They are null until Create() has
  // run, and so Percent() may be called only after it.
  GUIManager* gui = nullptr;
  GameManager* game = nullptr;
};

TEST(StoreKeyTable, EveryKeyWithItsExactNameTypeAndFreshStoreDefault) {
  engine::Prefs::Current().Open(":memory:");
  using T = StoreKey::Type;
  struct Expected {
    const char* name;
    T type;
    const char* fresh;  // what a read of a fresh store returns, as text
  };
  // The order counts too: entry i is compared with StoreKeys()[i], so a key added to the table
  // needs its line at the same position here.
  const Expected expected[] = {
      {"Level", T::Int, "0"},
      {"LevelSpeed", T::Int, "1"},
      {"HightScore", T::Int, "0"},
      {"AutoLevelUp", T::Int, "1"},
      {"Vibrate", T::Int, "0"},
      {"QuickDown", T::Int, "0"},
      {"Gesture", T::Int, "0"},
      {"SkinID", T::Int, "0"},
      {"TOP_COLOR_KEY_SAVE", T::String, "66C6DAFF"},
      {"BOTTOM_COLOR_KEY_SAVE", T::String, "195611FF"},
      {"TableData", T::String, ""},
      {"RankingData", T::String, ""},
      {"UserName", T::String, "Player"},
      {"BGMVolume", T::Float, "0.7"},
      {"SFXVolume", T::Float, "0.6"},
      {"LanguageId", T::Int, "-1"},
      {"A", T::Int, "0"},
      {"LAUGH_APP_COUNT_KEY_SAVE", T::Int, "0"},
      {"RateStatus", T::Int, "0"},
      {"UNLOCK_CUSTOM_THEME_KEY_SAVE", T::Int, "0"},
      // Our own: where an unreadable saved game or ranking is kept aside.
      {"TableDataDamaged", T::String, ""},
      {"RankingDataDamaged", T::String, ""},
  };
  // An ASSERT rather than an EXPECT, because the loop below indexes StoreKeys() by the length of
  // this list and would run past the end of a shorter table.
  ASSERT_EQ(StoreKeys().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    const StoreKey& key = StoreKeys()[i];
    EXPECT_STREQ(key.name, e.name);
    EXPECT_EQ(key.type, e.type);
    // Compares addresses: the lookup has to return the table's own entry, not an equal copy.
    EXPECT_EQ(FindStoreKey(e.name), &key);
    switch (key.type) {
      case T::Int: EXPECT_EQ(std::to_string(ReadInt(key)), e.fresh); break;
      case T::Float: EXPECT_EQ(ReadFloat(key), std::stof(e.fresh)); break;
      case T::String: EXPECT_EQ(ReadString(key), e.fresh); break;
    }
  }
  EXPECT_EQ(FindStoreKey("levelspeed"), nullptr);  // the stored format is case-sensitive
  EXPECT_EQ(FindStoreKey(""), nullptr);
  engine::Prefs::Current().Close();
}

TEST(StoreKeyTable, UserNameDefaultsToTheSignedInLeaderboardNameUnlessStored) {
  engine::Prefs::Current().Open(":memory:");
  ScriptedLeaderboardService service;
  LeaderboardService::SetCurrent(&service);
  EXPECT_EQ(ReadString(store_keys::UserName), "Player");  // not signed in
  service.signedIn = true;
  service.userName = "Ada";
  // The same key now gives another answer with nothing stored in between, so the default is worked
  // out at each read. The order is stored name, then signed-in name, then "Player".
  EXPECT_EQ(ReadString(store_keys::UserName), "Ada");
  engine::Prefs::Current().SetString("UserName", "Bob");
  EXPECT_EQ(ReadString(store_keys::UserName), "Bob");
  // The service is a local of this test, so the pointer to it must be dropped before it goes out
  // of scope. With null set, Current() still returns a usable service, as the next lines check.
  LeaderboardService::SetCurrent(nullptr);
  EXPECT_FALSE(LeaderboardService::Current().IsSignedIn());  // the desktop build has no account
  EXPECT_EQ(LeaderboardService::Current().DefaultUserName(), "Player");
  engine::Prefs::Current().Close();
}

TEST_F(Scoring, AFreshStoreShowsSpeedOneLevelZeroAndScoreZero) {
  GameManager& g = Create();
  EXPECT_EQ(g.LevelSpeed(), 1);
  EXPECT_EQ(g.Level(), 0);
  EXPECT_EQ(g.HighScore(), 0);
  EXPECT_EQ(g.AutoLevelUp(), 1);
  EXPECT_EQ(g.Vibrate(), 0);
  EXPECT_EQ(g.QuickDown(), 0);
  EXPECT_EQ(g.Gesture(), 0);
  EXPECT_FALSE(g.isQuickDown);
  EXPECT_FALSE(g.isGesture);
  EXPECT_EQ(g.speed, 1.0f);
  EXPECT_EQ(g.Score(), 0);
  EXPECT_EQ(gui->score->Displayed(), "_____0");  // the extra cells stay hidden
  EXPECT_EQ(gui->level->Displayed(), "_0");
  EXPECT_EQ(gui->speed->Displayed(), " 1");     // the speed display never shows unlit cells
  EXPECT_EQ(StoredInt("LevelSpeed"), 1);        // creation wrote the settings back
}

TEST_F(Scoring, CreationWritesAnOutOfRangeStoredSpeedLevelBackClamped) {
  // Written before Create(), so the controller meets 25 as if an earlier run had left it. Both the
  // store and the display must end up at 20, not just the speed in use.
  engine::Prefs::Current().SetInt("LevelSpeed", 25);
  engine::Prefs::Current().SetInt("HightScore", 4321);
  GameManager& g = Create();
  EXPECT_EQ(StoredInt("LevelSpeed"), 20);
  EXPECT_EQ(g.speed, 0.03f);
  EXPECT_EQ(gui->speed->Displayed(), "20");
  EXPECT_EQ(g.Score(), 4321);  // the idle screen shows the high score
  EXPECT_EQ(gui->score->Displayed(), "__4321");
}

TEST_F(Scoring, SpeedTableByLevelAndTheClamp) {
  GameManager& g = Create();
  // Entry 0 is a filler that lets a level index the table directly; the loop starts at 1. The
  // values are seconds as floats and are compared exactly.
  const float table[21] = {0,     1.0f,  0.8f,  0.5f,  0.4f,  0.35f, 0.3f,  0.25f, 0.2f,  0.18f, 0.16f,
                           0.14f, 0.12f, 0.1f,  0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f};
  for (int level = 1; level <= 20; ++level) {
    SCOPED_TRACE(level);
    g.LevelSpeed(level);
    EXPECT_EQ(g.speed, table[level]);  // exact 32-bit values
    EXPECT_EQ(GameManager::SpeedOfLevel(level), table[level]);
    EXPECT_EQ(g.LevelSpeed(), level);
    // The display has two cells and pads with a blank: level 9 shows " 9" and level 10 shows "10".
    EXPECT_EQ(gui->speed->Displayed(), (level < 10 ? " " : "") + std::to_string(level));
  }
  struct Case {
    int written, stored;
    float speed;
  };
  // Values outside 1 to 20 move to the nearer end before they are stored: 0 and -7 become 1, 25
  // and INT_MAX become 20.
  for (Case c : {Case{0, 1, 1.0f}, Case{25, 20, 0.03f}, Case{-7, 1, 1.0f}, Case{INT_MAX, 20, 0.03f}}) {
    SCOPED_TRACE(c.written);
    g.LevelSpeed(c.written);
    EXPECT_EQ(StoredInt("LevelSpeed"), c.stored);
    EXPECT_EQ(g.speed, c.speed);
  }
}

TEST_F(Scoring, StartLevelHighScoreAndSwitchesStoreWhatTheyAreGiven) {
  GameManager& g = Create();
  g.Level(7);
  EXPECT_EQ(StoredInt("Level"), 7);
  EXPECT_EQ(gui->level->Displayed(), "_7");
  g.Level(25);  // no range check here: the writers keep it in range
  EXPECT_EQ(g.Level(), 25);

  g.HighScore(900);
  EXPECT_EQ(StoredInt("HightScore"), 900);
  EXPECT_EQ(gui->score->Displayed(), "_____0");  // storing the high score shows nothing

  g.Score(1234);
  EXPECT_EQ(g._score, 1234);
  EXPECT_EQ(gui->score->Displayed(), "__1234");

  // An integer option is on exactly when it is 1.
  struct Case {
    int value;
    bool on;
  };
  // The raw value is stored even when it counts as off: 2 is kept as 2, yet the switch stays off.
  // Testing for non-zero instead of 1 would fail on the 2 and -1 cases.
  for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.value);
    g.QuickDown(c.value);
    g.Gesture(c.value);
    g.Vibrate(c.value);
    g.AutoLevelUp(c.value);
    EXPECT_EQ(g.isQuickDown, c.on);
    EXPECT_EQ(g.isGesture, c.on);
    EXPECT_EQ(StoredInt("QuickDown"), c.value);
    EXPECT_EQ(StoredInt("Gesture"), c.value);
    EXPECT_EQ(StoredInt("Vibrate"), c.value);
    EXPECT_EQ(StoredInt("AutoLevelUp"), c.value);
    // 5000 points are enough for a rise from the starting level, so the result depends on the
    // option alone. The case that is on comes first; what it leaves behind does not matter to the
    // others, which must refuse any award.
    EXPECT_EQ(g.PlusScoreLevelUp(5000), c.on);  // only 1 turns the automatic rise on
  }
}

TEST_F(Scoring, LandingsAccumulateAndRaiseTheSpeedLevelOnceTheThresholdIsMet) {
  GameManager& g = Create();
  // Starts the progress at 0 with the threshold of level 1. The 100 points that follow are 3.33%
  // of 3000 and show as 3%; with 1500 more, 1600 points are 53.3%.
  g.ChangeLevelSpeed(1);
  EXPECT_EQ(g.ScoreToLevelUp(), 3000);
  EXPECT_FALSE(g.PlusScoreLevelUp(100));
  EXPECT_EQ(Percent(), "3%");
  EXPECT_FALSE(g.PlusScoreLevelUp(1500));
  EXPECT_EQ(Percent(), "53%");
  EXPECT_TRUE(g.PlusScoreLevelUp(1500));
  EXPECT_EQ(g.LevelSpeed(), 2);
  EXPECT_EQ(g.speed, 0.8f);
  EXPECT_EQ(g.CurScoreLevelUp(), 100);  // 3100 - 3000 carried over
  EXPECT_EQ(g.ScoreToLevelUp(), 4000);
  // The label is worked out after the carry, against the new threshold: 100 of 4000 is 2.5%, cut
  // to 2%.
  EXPECT_EQ(Percent(), "2%");
  EXPECT_EQ(StoredInt("LevelSpeed"), 2);  // the next game starts here
  EXPECT_EQ(gui->speed->Displayed(), " 2");
}

TEST_F(Scoring, OneRisePerLandingEvenWhenTheSurplusCoversTheNextThreshold) {
  GameManager& g = Create();
  g.ChangeLevelSpeed(1);
  EXPECT_TRUE(g.PlusScoreLevelUp(7500));  // 3000 for level 2 and 4500 more, past the 4000 for level 3
  EXPECT_EQ(g.LevelSpeed(), 2);
  EXPECT_EQ(g.CurScoreLevelUp(), 4500);
  EXPECT_EQ(g.ScoreToLevelUp(), 4000);
  // With only one rise per landing the progress can exceed its threshold, so the label may pass
  // 100: 4500 of 4000 is 112.5%.
  EXPECT_EQ(Percent(), "112%");
  EXPECT_TRUE(g.PlusScoreLevelUp(10));  // the surplus completes the next rise at the next landing
  EXPECT_EQ(g.LevelSpeed(), 3);
  // 4500 carried over plus 10 is 4510, less the 4000 for level 3.
  EXPECT_EQ(g.CurScoreLevelUp(), 510);
  EXPECT_EQ(g.ScoreToLevelUp(), 5000);
}

TEST_F(Scoring, AtTheTopSpeedTheLabelStaysAtZeroYetEvery22000PointsStillCount) {
  GameManager& g = Create();
  g.ChangeLevelSpeed(20);
  EXPECT_EQ(g.ScoreToLevelUp(), 22000);
  EXPECT_EQ(Percent(), "0%");
  EXPECT_FALSE(g.PlusScoreLevelUp(21990));
  EXPECT_EQ(Percent(), "0%");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The first round completes the 21990 points above and the second brings a full 22000, so each
    // ends with nothing left over. The call returns true although the level cannot go past 20, so
    // true means a threshold was met, not that the speed changed.
    EXPECT_TRUE(g.PlusScoreLevelUp(round == 0 ? 10 : 22000));
    EXPECT_EQ(g.LevelSpeed(), 20);
    EXPECT_EQ(g.CurScoreLevelUp(), 0);
    EXPECT_EQ(g.ScoreToLevelUp(), 22000);
    EXPECT_EQ(Percent(), "0%");
  }
}

TEST_F(Scoring, WithAutomaticLevelUpOffNothingAccumulates) {
  GameManager& g = Create();
  g.ChangeLevelSpeed(3);
  // Counted while the option is still on: 700 of the 5000 needed at level 3 is 14%.
  g.PlusScoreLevelUp(700);
  g.AutoLevelUp(0);
  for (int points : {10, 1500, 100000}) EXPECT_FALSE(g.PlusScoreLevelUp(points));
  EXPECT_EQ(g.CurScoreLevelUp(), 700);
  EXPECT_EQ(g.LevelSpeed(), 3);
  EXPECT_EQ(Percent(), "14%");  // untouched since the last counted landing
}

TEST_F(Scoring, ChangeLevelSpeedRestartsTheProgressAtTheClampedLevel) {
  GameManager& g = Create();
  g.ChangeLevelSpeed(1);
  g.PlusScoreLevelUp(1500);
  // Unlike a rise, which carries the surplus over, this drops the 1500 points already gathered.
  // The threshold follows the level, 7 * 1000 + 2000 = 9000, and for 30 it is taken from the
  // clamped level 20.
  g.ChangeLevelSpeed(7);
  EXPECT_EQ(Percent(), "0%");
  EXPECT_EQ(g.ScoreToLevelUp(), 9000);
  EXPECT_EQ(g.CurScoreLevelUp(), 0);
  EXPECT_EQ(g.speed, 0.25f);
  g.ChangeLevelSpeed(30);
  EXPECT_EQ(g.LevelSpeed(), 20);
  EXPECT_EQ(g.ScoreToLevelUp(), 22000);
}

TEST_F(Scoring, ThePercentageIsComputedInSinglePrecisionAndTruncated) {
  GameManager& g = Create();
  // Any level below the top would do; at level 20 the label would stay at 0%.
  g.LevelSpeed(2);
  struct Case {
    int target, progress, points;
    const char* shown;
  };
  const Case cases[] = {
      {4000, 0, 1500, "37%"},  // 37.5 truncated
      {3000, 1490, 100, "52%"},  // 1590/3000*100 is 52.99999 in single precision (53 in double)
      {3000, 0, 10, "0%"},
      {3000, 2980, 10, "99%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Sets threshold and progress directly, so each case stands alone and the threshold need not
    // belong to the level. All the sums stay below their target, so no landing here causes a rise.
    GameManagerProbe::SetScoreToLevelUp(g, c.target, c.progress);
    EXPECT_FALSE(g.PlusScoreLevelUp(c.points));
    EXPECT_EQ(Percent(), c.shown);
  }
}

TEST_F(Scoring, LevelCurve) {
  GameManager& g = Create();
  EXPECT_EQ(GameManagerProbe::ScoreForLevelUp(g, 1), 3000);
  EXPECT_EQ(GameManagerProbe::ScoreForLevelUp(g, 20), 22000);
  struct Total {
    int level, total;
  };
  for (Total t : {Total{-3, 0}, Total{0, 0}, Total{1, 0}, Total{2, 3000}, Total{3, 7000}, Total{4, 12000},
                  Total{5, 18000}})
    EXPECT_EQ(GameManagerProbe::TotalScoreForLevel(g, t.level), t.total) << t.level;
  // The closed form is the running sum of the per-level thresholds.
  int sum = 0;
  for (int level = 2; level <= 60; ++level) {
    // Reaching a level costs the thresholds of the levels before it: level 3 needs 3000 + 4000 =
    // 7000, hence level - 1.
    sum += GameManagerProbe::ScoreForLevelUp(g, level - 1);
    ASSERT_EQ(GameManagerProbe::TotalScoreForLevel(g, level), sum) << level;
  }
  struct ToLevel {
    int score, level;
  };
  // Pairs on either side of a boundary: 2999 points are still level 1 and 3000 are already level
  // 2. Zero and negative scores count as level 1.
  for (ToLevel t : {ToLevel{0, 1}, ToLevel{-50, 1}, ToLevel{2999, 1}, ToLevel{3000, 2}, ToLevel{6999, 2},
                    ToLevel{7000, 3}, ToLevel{18000, 5}})
    EXPECT_EQ(GameManagerProbe::ScoreToLevel(g, t.score), t.level) << t.score;

  // The largest score still lands on a level whose band holds it, with no wrap on the way.
  const int top = GameManagerProbe::ScoreToLevel(g, INT_MAX);
  // The closed form again, in 64 bits so that the check itself cannot overflow. For level 5 it
  // gives 1000 * 3 + 20000 - 5000 = 18000.
  auto total64 = [](int64_t k) { return 1000 * ((k - 2) * (k - 3) / 2) + 4000 * k - 5000; };
  EXPECT_LE(total64(top), int64_t{INT_MAX});
  // The next level must start beyond INT_MAX; otherwise the level found would be too low.
  EXPECT_GT(total64(top + 1), int64_t{INT_MAX});
  EXPECT_EQ(GameManagerProbe::TotalScoreForLevel(g, 5000), INT_MAX);  // saturates, never wraps
}

TEST(ScoreMath, AddingPointsSaturatesAtTheLimitsOfThe32BitScore) {
  struct Case {
    int a, b, sum;
  };
  // Sums that fit are plain additions; the others stop at the limit they would cross, at the lower
  // end as well, where INT_MIN and -1 stay INT_MIN.
  for (Case c : {Case{0, 10, 10}, Case{1500, 700, 2200}, Case{INT_MAX - 5, 10, INT_MAX}, Case{INT_MAX, INT_MAX, INT_MAX},
                 Case{INT_MAX, 0, INT_MAX}, Case{INT_MIN, -1, INT_MIN}, Case{-10, 3, -7}})
    EXPECT_EQ(AddScore(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST_F(Scoring, AHugeAwardNeitherWrapsTheScoreNorTheProgress) {
  GameManager& g = Create();
  g.Score(INT_MAX - 100);
  g.Score(AddScore(g.Score(), 1500));  // as the fall loop awards a landing
  EXPECT_EQ(g.Score(), INT_MAX);
  EXPECT_EQ(gui->score->Displayed(), "47483647");  // the extra cells open; the low digits show

  g.ChangeLevelSpeed(5);
  // 7000 is the regular threshold of level 5. Adding 1500 stops at INT_MAX and the 7000 are then
  // taken off; a wrapped, negative sum would have missed the threshold and returned false.
  GameManagerProbe::SetScoreToLevelUp(g, 7000, INT_MAX - 10);
  EXPECT_TRUE(g.PlusScoreLevelUp(1500));
  EXPECT_EQ(g.CurScoreLevelUp(), INT_MAX - 7000);
}

}  // namespace
