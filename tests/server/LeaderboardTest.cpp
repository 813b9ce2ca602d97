// The leaderboard: its stores (SQLite and a PostgreSQL of the test's own), and its routes with
// real replays played by the game's logic.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/ApiServer.h"
#include "server/Served.h"
#include "server/Leaderboard.h"
#include "server/LeaderboardStore.h"
#include "server/Secrets.h"
#include "server/StoreCases.h"
#include "support/BotGame.h"

namespace {

using json = nlohmann::json;

// Gives a path in the temporary directory with nothing left at it, such as stackwell-rate.db-4711
// for process 4711. The process id keeps parallel runs apart, but within one process the same name
// gives the same path, so each test needs a name of its own. The -wal and -shm files go too,
// because SQLite keeps them beside a database and would find old ones next to a new file.
std::string TempFile(const char* name) {
  auto path = std::filesystem::temp_directory_path() / (std::string("stackwell-") + name + "-" + std::to_string(getpid()));
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + "-wal");
  std::filesystem::remove(path.string() + "-shm");
  return path.string();
}

// ---- the stores: the same cases on each

class Store : public ::testing::TestWithParam<StoreCase> {
 protected:
  static void SetUpTestSuite() { StoreCases::StartSuite(); }
  static void TearDownTestSuite() { StoreCases::StopSuite(); }
  void SetUp() override { STACKWELL_STORE_CASE_SETUP(GetParam()); }
  // A fresh, empty store of the case's kind.
  std::string Where() { return StoreCases::Fresh(GetParam(), "store"); }
};

TEST_P(Store, MigratesOnceAndRefusesASchemaFromANewerServer) {
  const std::string where = Where();
  std::string why;
  {
    // The block closes the store at its end, so the next opening reads what was written down and
    // not what this object held.
    auto store = OpenLeaderboardStore(where, why);
    ASSERT_TRUE(store) << why;
    // Compared with the last entry of the migration list, so adding a migration needs no change
    // here. It relies on the list being in ascending order.
    EXPECT_EQ(store->SchemaVersion(), SqlLeaderboardStore::Migrations().back().version);
    EXPECT_STREQ(store->Kind(), GetParam().kind);
    ASSERT_TRUE(store->CreatePlayer("kept", Sha256Hex("t"), 1));
  }
  {
    auto again = OpenLeaderboardStore(where, why);  // nothing re-run, nothing lost
    ASSERT_TRUE(again) << why;
    auto kept = again->PlayerByTokenHash(Sha256Hex("t"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, "kept");
  }
  // A later server's migration, as it would leave the store.
  std::system((std::string(GetParam().kind) == "sqlite"
                   ? "sqlite3 " + where + " 'INSERT INTO schema_migrations VALUES (99, 0)'"
                   : "psql \"" + where + "\" -q -c 'INSERT INTO schema_migrations VALUES (99, 0)' > /dev/null")
                  .c_str());
  // Cleared so that the text checked next comes from this opening. The row with version 99 was
  // added by the database's command-line tool; had that failed, the store would open and the next
  // check would report it.
  why.clear();
  EXPECT_FALSE(OpenLeaderboardStore(where, why));
  EXPECT_NE(why.find("newer than this server"), std::string::npos) << why;
}

TEST_P(Store, RanksBestScoresByWindowWithTiesToTheOlderAccount) {
  std::string why;
  auto store = OpenLeaderboardStore(Where(), why);
  ASSERT_TRUE(store) << why;
  auto a = *store->CreatePlayer("Ann", Sha256Hex("a"), 1);
  auto b = *store->CreatePlayer("Бор", Sha256Hex("b"), 2);
  auto c = *store->CreatePlayer("千代", Sha256Hex("c"), 3);
  // The last argument is only a label whose hash stands for the replay's, so two calls with the
  // same label count as the same game sent twice.
  auto add = [&](int64_t p, int64_t score, int64_t at, const char* hash) {
    return store->AddScore({p, score, 100, at, Sha256Hex(hash), ""});
  };
  EXPECT_EQ(add(a, 500, 100, "1"), LeaderboardStore::Added::Ok);
  EXPECT_EQ(add(a, 900, 50, "2"), LeaderboardStore::Added::Ok);  // older and better
  EXPECT_EQ(add(b, 700, 100, "3"), LeaderboardStore::Added::Ok);
  EXPECT_EQ(add(c, 700, 120, "4"), LeaderboardStore::Added::Ok);
  // The score and the time differ from the row before, and it is still a duplicate: the hash alone
  // decides.
  EXPECT_EQ(add(c, 10, 130, "4"), LeaderboardStore::Added::Duplicate);  // the same replay again

  // From time 0, skipping none, at most 10 rows. Ann's two scores give one row with the better,
  // and the two players tied at 700 get ranks 2 and 3 and do not share one.
  auto all = store->Range(0, 0, 10);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].name, "Ann");
  EXPECT_EQ((*all)[0].score, 900);
  EXPECT_EQ((*all)[1].playerId, b);  // the tie at 700 goes to the older account
  EXPECT_EQ((*all)[2].playerId, c);
  EXPECT_EQ((*all)[2].rank, 3);
  EXPECT_EQ((*all)[2].name, "千代");

  // The window includes its first second: Ann's 500 at time 100 counts, while her 900 at time 50
  // does not. She drops from first to third.
  auto recent = store->Range(100, 0, 10);  // the 900 was before the window
  ASSERT_TRUE(recent);
  ASSERT_EQ(recent->size(), 3u);
  EXPECT_EQ((*recent)[0].score, 700);
  EXPECT_EQ((*recent)[2].playerId, a);
  EXPECT_EQ((*recent)[2].score, 500);

  EXPECT_EQ(store->RankOf(0, c)->rank, 3);
  EXPECT_EQ(store->RankOf(100, a)->rank, 3);
  // Ann's latest score is at 100, so from 125 on she has no rank at all, which is an empty result
  // and not a rank of 0.
  EXPECT_FALSE(store->RankOf(125, a));  // no score in that window
  // Skips one row and takes one. Its rank is 2, because ranks are counted over the whole board and
  // not from the start of the page.
  auto page = store->Range(0, 1, 1);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), 1u);
  EXPECT_EQ((*page)[0].rank, 2);

  // The row read next carries the new name although the scores were added under the old one, so a
  // rename reaches scores already kept.
  ASSERT_TRUE(store->Rename(b, "Boris"));
  EXPECT_EQ(store->RankOf(0, b)->name, "Boris");
  EXPECT_FALSE(store->PlayerByTokenHash(Sha256Hex("nobody")));
}

// The kept boards (bests and their counts) against the ranks computed from every score: many
// ties, scores today, earlier this week and before it, improved and not; then counted again
// from scratch, as after the migration that starts keeping them.
TEST_P(Store, KeptBoardsRankAsEveryScoreSays) {
  // The test keeps its own list of every score and ranks it the plain way, then compares the store
  // with it three times: after scoring, after a recount, and after the migration that fills the
  // boards from old scores.
  const std::string where = Where();
  std::string why;
  auto store = OpenLeaderboardStore(where, why);
  ASSERT_TRUE(store) << why;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const int64_t day = Leaderboard::DayStart(now), week = Leaderboard::WeekStart(now);
  std::vector<int64_t> ids;
  // Players are created in order, so a lower id is an older account. The expected order below
  // breaks ties by id for that reason.
  for (int i = 0; i < 40; ++i) ids.push_back(*store->CreatePlayer("p" + std::to_string(i), Sha256Hex("k" + std::to_string(i)), i));
  struct Played {
    int64_t player, score, at;
  };
  std::vector<Played> played;
  // A fixed seed with a small generator gives the same scores on every run, so a failure can be
  // repeated. The multiplication is meant to wrap, which unsigned arithmetic defines, and the
  // result comes from the upper bits because the low bits of such a generator repeat quickly.
  uint64_t seed = 12345;
  auto next = [&seed](uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  // The edges matter most: the first second of the day and of the week, and the second before
  // each. Just after midnight now - 10 falls on the day before, which does no harm, as the
  // expected boards are worked out from the times themselves.
  const int64_t times[] = {now - 10, day, week, week - 1, day - 1, 5};
  // 160 scores over 40 players, with twelve possible values from 0 to 1100, make ties and repeated
  // improvements very likely.
  for (int i = 0; i < 160; ++i) {
    // The order in which next() is called inside braces is fixed from left to right, so the
    // sequence of players, scores and times does not depend on the compiler.
    const Played p{ids[next(ids.size())], static_cast<int64_t>(next(12) * 100), times[next(6)]};
    // Each score has a hash of its own, "g0" to "g159", so none is turned away as a duplicate even
    // when player, score and time are the same.
    ASSERT_EQ(store->AddScore({p.player, p.score, 1, p.at, Sha256Hex("g" + std::to_string(i)), ""}), LeaderboardStore::Added::Ok);
    played.push_back(p);
  }
  // Works out the expected board for each window from the played list and compares Range, RankOf
  // and Around with it. It changes nothing in the store, so it can be run after each stage.
  auto check = [&](const char* when) {
    for (const int64_t since : {int64_t{0}, day, week}) {
      SCOPED_TRACE(std::string(when) + ", since " + std::to_string(since));
      // The best score of each player within the window. The -1 stands for no score yet, so a
      // player whose best is 0 still gets onto the board.
      std::map<int64_t, int64_t> best;
      for (const Played& p : played)
        if (p.at >= since) best[p.player] = std::max(best.count(p.player) ? best[p.player] : -1, p.score);
      std::vector<std::pair<int64_t, int64_t>> order(best.begin(), best.end());  // (player, best)
      std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
      auto top = store->Range(since, 0, 100);
      ASSERT_TRUE(top);
      ASSERT_EQ(top->size(), order.size());
      for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ((*top)[i].playerId, order[i].first) << i;
        auto row = store->RankOf(since, order[i].first);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->rank, static_cast<int64_t>(i) + 1);
        EXPECT_EQ(row->score, order[i].second);
        auto near = store->Around(since, order[i].first, 2);
        ASSERT_TRUE(near);
        // Two rows above, the player and two below, cut off at the board's ends. With 40 rows, the
        // first player gets positions 0 to 2, the one at position 10 gets 8 to 12, and the last
        // gets 37 to 39.
        const std::size_t from = i >= 2 ? i - 2 : 0, to = std::min(order.size(), i + 3);
        ASSERT_EQ(near->size(), to - from);
        for (std::size_t k = from; k < to; ++k) {
          EXPECT_EQ((*near)[k - from].playerId, order[k].first);
          EXPECT_EQ((*near)[k - from].rank, static_cast<int64_t>(k) + 1);
        }
      }
      // Players with no score in this window must have no rank, and an empty neighbourhood rather
      // than a failed read.
      for (int64_t id : ids)
        if (!best.count(id)) {
          EXPECT_FALSE(store->RankOf(since, id));
          EXPECT_TRUE(store->Around(since, id, 2)->empty());
        }
    }
  };
  check("kept as scored");
  // The recount is reached through the SQL class, so the store has to be cast to it first. A null
  // here means the store is of another class, and the test stops.
  auto* sql = dynamic_cast<SqlLeaderboardStore*>(store.get());
  ASSERT_TRUE(sql);
  ASSERT_TRUE(sql->RebuildRankCounts(why)) << why;
  check("counted again");
  // A store from before the kept boards (and the tickets after them): the migration fills them
  // from the scores.
  store.reset();
  // (And from before kept games, whose migration comes after the tickets'.)
  const char* undo =
      "DROP TABLE game_replays; DROP TABLE server_settings; DROP INDEX scores_by_challenge;"
      " ALTER TABLE scores DROP COLUMN challenge_day; ALTER TABLE tickets DROP COLUMN challenge_day;"
      " DROP INDEX scores_by_ticket; ALTER TABLE scores DROP COLUMN ticket_id; DROP TABLE tickets;"
      " DROP INDEX players_by_name_key; ALTER TABLE players DROP COLUMN name_key;"
      " DROP TABLE best_counts; DROP TABLE bests; DROP TABLE IF EXISTS rate_limits; DELETE FROM schema_migrations WHERE version >= 2;";
  // The statements are passed to the shell in single quotes and so must contain none themselves.
  // The exit status is checked because a half-undone schema would make the next opening fail for a
  // misleading reason.
  ASSERT_EQ(std::system((std::string(GetParam().kind) == "sqlite" ? "sqlite3 " + where + " '" + undo + "'"
                                                                  : "psql \"" + where + "\" -q -c '" + undo + "' > /dev/null")
                            .c_str()),
            0);
  // Versions 2 and up were deleted from schema_migrations, so opening runs them again, this time
  // over a table that already has scores in it. The played list has not changed, and the boards
  // must come out the same.
  store = OpenLeaderboardStore(where, why);
  ASSERT_TRUE(store) << why;
  check("migrated");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Store, ::testing::Values(StoreCase{"sqlite"}, StoreCase{"postgresql"}),
                         [](const auto& info) { return std::string(info.param.kind); });

// ---- the parts

TEST(Leaderboard, NamesOfAnyScriptWithinSixteenCharactersAndNoControls) {
  // The limit counts characters, not bytes: sixteen two-byte letters pass while seventeen ASCII
  // ones do not. One literal is split before its "b" because a hex escape takes in all the hex
  // digits that follow, and \xaeb would be read as a single escape.
  const struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"A", true},
      {"Ånna Łukasz", true},
      {"北京の友達", true},
      {"عربي", true},
      {"สวัสดี", true},
      {"abcdefghijklmnop", true},    // 16
      {"abcdefghijklmnopq", false},  // 17
      {"ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ", true},    // 16 characters in 32 bytes
      {"", false},
      {"   ", false},
      {"a\nb", false},
      {"a\x7f", false},
      {"a\xc2\x85", false},      // a C1 control
      {"a\xe2\x80\xae" "b", false},  // right-to-left override
      {"\xff\xfe", false},
      {"\xc0\xaf", false},  // overlong
      {"\xed\xa0\x80", false},  // a surrogate
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(Leaderboard::CheckName(c.name, why), c.ok) << c.name << ": " << why;
    // A refusal must say why, since a name refused without a reason would leave the player nothing
    // to act on.
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(Leaderboard, BoardsStartAtMidnightAndOnMondayInUtc) {
  // 2026-12-24 14:35:00 UTC is a Thursday.
  const int64_t now = 1798122900;
  // 14:35 is 52500 seconds into the day, and 1798122900 - 52500 = 1798070400. Monday is three days
  // earlier, another 259200 seconds.
  EXPECT_EQ(Leaderboard::DayStart(now), 1798070400);    // 2026-12-24 00:00
  EXPECT_EQ(Leaderboard::WeekStart(now), 1797811200);   // 2026-12-21 00:00, a Monday
  // Monday's midnight is the start of its own week, and the second before it still belongs to the
  // week that began seven days earlier.
  EXPECT_EQ(Leaderboard::WeekStart(1797811200), 1797811200);
  EXPECT_EQ(Leaderboard::WeekStart(1797811199), 1797811200 - 7 * 86400);
}

TEST(Secrets, Sha256AndTokens) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A thousand bytes take the hash through fifteen full 64-byte blocks and a last one of 40 bytes,
  // which the two short inputs above do not exercise.
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
  const std::string a = RandomHex(32), b = RandomHex(32);
  // 32 random bytes are written as two hex digits each, hence 64 characters.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(SameSecret(a, a));
  EXPECT_FALSE(SameSecret(a, b));
}

// ---- the routes, served


httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// A ticket for `seed` issued an hour ago, put in the store behind the server's back: the game a
// test plays in a moment lasts longer than a ticket asked for now would be old.
std::string OldTicket(LeaderboardStore& store, int64_t player, uint64_t seed) {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // Issued 3600 seconds ago and valid for another day, so the ticket is neither too young for the
  // game's length nor expired.
  GameTicket t{RandomHex(16), player, seed, now - 3600, now + 86400, false};
  EXPECT_TRUE(store.AddTicket(t, 1000));
  return t.id;
}
// Opens the database a second time by its path, beside the server that is using it, and closes it
// again on return. If the opening fails it returns an empty id and does not follow a null pointer.
std::string OldTicket(const std::string& where, int64_t player, uint64_t seed) {
  std::string why;
  auto store = OpenLeaderboardStore(where, why);
  EXPECT_TRUE(store) << why;
  return store ? OldTicket(*store, player, seed) : std::string();
}

// A whole game, played headless by the bot, submitted, verified and ranked; then what must not be.
class Submitted : public BotGame {};

TEST_F(Submitted, AVerifiedGameIsRankedAndATamperedOneIsRefusedWithItsReason) {
  // The recorder is reached through a global accessor, so a game left from earlier is cleared
  // before this one is played.
  GameRecorder::Get().ClearLast();
  auto replay = Play(20261224, 12);
  ASSERT_TRUE(replay);
  const int score = replay->score;
  ASSERT_GT(score, 0);
  Unbuild();

  ServerOptions options;
  options.database = TempFile("served.db");
  Served served(options);
  auto http = served.Client(10);

  auto created = http.Post("/v1/players", R"({"name":"Ånna 北"})", "application/json");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201) << created->body;
  const json player = json::parse(created->body);
  const std::string token = player["token"];
  EXPECT_EQ(token.size(), 64u);
  EXPECT_FALSE(served.Logged(token));  // the secret never reaches the log

  auto me = http.Get("/v1/me", Bearer(token));
  ASSERT_TRUE(me);
  EXPECT_EQ(json::parse(me->body)["name"], "Ånna 北");
  auto renamed = http.Put("/v1/me/name", Bearer(token), R"({"name":"Anna"})", "application/json");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->status, 200) << renamed->body;
  // The escape stands in a raw string, so it is JSON's and not C++'s: the request is valid JSON,
  // and the control character appears once the server has parsed it. That is why the answer is
  // 422, for a bad name.
  auto badName = http.Put("/v1/me/name", Bearer(token), R"({"name":"a\u0007b"})", "application/json");
  ASSERT_TRUE(badName);
  EXPECT_EQ(badName->status, 422);

  const std::string wire = Base64Encode(EncodeReplay(*replay));
  // A body with no ticket, for the submissions further down that are refused for lacking one or
  // before it matters.
  auto body = [](const std::string& b64) { return json{{"replay", b64}}.dump(); };
  const int64_t id = player["id"];
  // Held on to so that the same game can later be sent again with the very ticket that was spent
  // on it.
  const std::string first = OldTicket(options.database, id, replay->seed);
  // Each with a fresh ticket of its own but where the ticket is the point.
  auto submit = [&](const std::string& b64, const std::string& who, std::string ticket = {}) {
    if (ticket.empty()) ticket = OldTicket(options.database, id, replay->seed);
    return http.Post("/v1/scores", Bearer(who), json{{"replay", b64}, {"ticket", ticket}}.dump(), "application/json");
  };

  auto ok = submit(wire, token, first);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200) << ok->body;
  const json verdict = json::parse(ok->body);
  EXPECT_EQ(verdict["score"], score);
  EXPECT_EQ(verdict["ranks"]["day"], 1);
  EXPECT_EQ(verdict["ranks"]["all"], 1);

  for (const char* board : {"/v1/boards/all", "/v1/boards/week", "/v1/boards/day"}) {
    auto read = http.Get(std::string(board) + "?top=10&around=" + std::to_string(player["id"].get<int64_t>()), Bearer(token));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->status, 200) << read->body;
    const json b = json::parse(read->body);
    ASSERT_EQ(b["top"].size(), 1u) << board;
    EXPECT_EQ(b["top"][0]["name"], "Anna");
    EXPECT_EQ(b["top"][0]["score"], score);
    EXPECT_EQ(b["me"]["rank"], 1);
    EXPECT_EQ(b["around"].size(), 1u);
  }
  // A new name shows at once, as a new score does: the boards just read are kept for a second.
  ASSERT_EQ(http.Put("/v1/me/name", Bearer(token), R"({"name":"Anna B"})", "application/json")->status, 200);
  auto reread = http.Get("/v1/boards/all?top=10");
  ASSERT_TRUE(reread);
  EXPECT_EQ(json::parse(reread->body)["top"][0]["name"], "Anna B");

  GameReplay higher = *replay;
  higher.score += 100;
  GameReplay other = *replay;
  other.version = 2;
  // Each row has one fault, the status it must give and a word from its reason. Checking the word
  // matters because five of the rows would otherwise be hard to tell apart: four share status 422.
  // Rows without a ticket get a new one from submit; the repeated game names its spent one and
  // gets 409.
  const struct {
    const char* what;
    std::string b64;
    std::string token;
    int status;
    const char* reason;
    std::string ticket = {};
  } refused[] = {
      {"a changed score", Base64Encode(EncodeReplay(higher)), token, 422, "scored"},
      {"the same game again", wire, token, 409, "already", first},
      {"another version", Base64Encode(EncodeReplay(other)), token, 422, "version"},
      {"not Base64", "!!!!", token, 422, "Base64"},
      {"not a replay", Base64Encode("hello"), token, 422, "not a replay"},
      {"no player", wire, std::string(64, '0'), 401, "unknown"},
  };
  for (const auto& r : refused) {
    auto res = submit(r.b64, r.token, r.ticket);
    ASSERT_TRUE(res) << r.what;
    EXPECT_EQ(res->status, r.status) << r.what << ": " << res->body;
    EXPECT_NE(res->body.find(r.reason), std::string::npos) << r.what << ": " << res->body;
  }
  // The database is new, so the first player created has id 1. The refusal is logged with the
  // player, the address and the start of its reason.
  EXPECT_TRUE(served.Logged("leaderboard: refused a replay of player 1 from 127.0.0.1: the replayed game scored"));
  // No Authorization header at all, where the last row of the table had a well-formed token that
  // belongs to nobody. Both are 401.
  auto none = http.Post("/v1/scores", body(wire), "application/json");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 401);
  // A game of a build from before tickets: refused, and it says why.
  auto old = http.Post("/v1/scores", Bearer(token), body(wire), "application/json");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->status, 422);
  EXPECT_NE(old->body.find("needs a ticket"), std::string::npos) << old->body;
  // A body this large may be cut off while it is still being sent, so the client sees either a 413
  // or a broken connection. Both count as a refusal.
  auto huge = http.Post("/v1/scores", Bearer(token), body(std::string(200000, 'A')), "application/json");
  EXPECT_TRUE(!huge || huge->status == 413);

  // A page of another origin (the browser build's ?api=) may call: the preflight is answered.
  httplib::Request preflight;
  // A browser asks permission with OPTIONS before it sends an Authorization header to another
  // origin. The answer must name that header among those allowed, or the real request is not sent.
  preflight.method = "OPTIONS";
  preflight.path = "/v1/scores";
  preflight.headers = {{"Origin", "http://page.example"}, {"Access-Control-Request-Method", "POST"}};
  auto pre = http.send(preflight);
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->status, 204);
  EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), "*");
  EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);

  // Still one entry, with the verified score.
  auto after = http.Get("/v1/boards/all");
  ASSERT_TRUE(after);
  EXPECT_EQ(json::parse(after->body)["top"][0]["score"], score);
}

TEST(Leaderboard, CreatesAreRateLimitedPerAddressWithRetryAfter) {
  ServerOptions options;
  options.database = TempFile("rate.db");
  // Six creates from one address against a burst of 3: the first three pass and the rest get 429.
  // The requests follow one another quickly, so the allowance has no time to grow back. Any other
  // status would leave the two counts short of three each.
  options.leaderboard.createBurst = 3;
  Served served(options);
  auto http = served.Client(10);
  int created = 0, limited = 0;
  for (int i = 0; i < 6; ++i) {
    auto res = http.Post("/v1/players", json{{"name", "p" + std::to_string(i)}}.dump(), "application/json");
    ASSERT_TRUE(res);
    if (res->status == 201) ++created;
    if (res->status == 429) {
      ++limited;
      EXPECT_TRUE(res->has_header("Retry-After"));
    }
  }
  EXPECT_EQ(created, 3);
  EXPECT_EQ(limited, 3);
}

// The verifier is busy: boards are still read at once, and a full queue says so.
TEST(Leaderboard, BoardsAnswerWhileTheVerifierIsBusyAndAFullQueueIsRefused) {
  std::string why;
  auto store = OpenLeaderboardStore(TempFile("busy.db"), why);
  ASSERT_TRUE(store) << why;
  const std::string token = RandomHex(32);
  auto slow = store->CreatePlayer("slow", Sha256Hex(token), 1);
  ASSERT_TRUE(slow);
  std::map<uint64_t, std::string> tickets;
  // The tickets are issued now because the store is moved into the leaderboard below and cannot be
  // used from here afterwards.
  for (uint64_t seed : {1, 2, 3}) tickets[seed] = OldTicket(*store, *slow, seed);
  // Holds the verifier until the test lets go. The future is shared because both accepted games
  // wait on it; once the value is set, the second passes straight through.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> verifying{0};
  LeaderboardLimits limits;
  // One game in the verifier and one waiting are all that fit, so a third has to be refused.
  limits.verifyQueue = 1;
  // Takes the place of the real verification: it counts the call, blocks until released and then
  // accepts the game as one frame long. It uses locals of the test by reference, so the board has
  // to be stopped before they go.
  Leaderboard board(std::move(store), limits, nullptr, [&](const GameReplay&, int64_t& frames, std::string&) {
    ++verifying;
    released.wait();
    frames = 1;
    return true;
  });
  Router router;
  board.AddRoutes(router);
  HttpServer http(HttpLimits{}, std::move(router), [](const std::string&) {});
  // Port 0 lets the system pick a free one, which is read back afterwards, so parallel runs do not
  // collide.
  ASSERT_TRUE(http.Listen("127.0.0.1", 0, why)) << why;
  ASSERT_TRUE(http.Start(why)) << why;
  const int port = http.port();

  GameReplay r;
  r.runs = {{10, 4}};
  // Sends one game under the given seed with that seed's ticket and returns the status, or -1 when
  // no answer came. Different seeds make different replays, so none is refused as a duplicate.
  auto submit = [&](uint64_t seed) {
    r.seed = seed;
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10);
    auto res = c.Post("/v1/scores", Bearer(token),
                      json{{"replay", Base64Encode(EncodeReplay(r))}, {"ticket", tickets[seed]}}.dump(), "application/json");
    return res ? res->status : -1;
  };
  // Started on a thread of its own, since the answer does not come before the release. The loop
  // after it waits until the verifier has taken this game, which leaves the queue's one place free
  // for the second.
  auto first = std::async(std::launch::async, submit, 1);
  while (verifying == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = std::async(std::launch::async, submit, 2);  // waits in the queue
  // Gives the second game time to reach the queue, so that the third is the one that finds it
  // full.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(submit(3), 503);  // the queue is full

  // The verification holds until released: reads answered now did not wait for it.
  httplib::Client reader("127.0.0.1", port);
  for (int i = 0; i < 20; ++i) {
    auto res = reader.Get("/v1/boards/all");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  // Still 1: the second game is waiting and was not verified beside the first, so the reads were
  // answered while a verification was truly being held.
  EXPECT_EQ(verifying, 1);
  release.set_value();
  // Both held games are accepted once released, so waiting in the queue costs a game nothing but
  // time. Collecting the answers here also means that no submission is pending when the board and
  // the server are stopped.
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  board.Stop();
  http.Shutdown();
}

}  // namespace
