// What keeps the board honest: tickets, one encoding per game, the cost of a replay checked
// before it is played, fair verification, names told apart, and tokens that cannot be guessed
// for free. On SQLite and on a PostgreSQL of the test's own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "replay/ReplayVerifier.h"
#include "server/ApiServer.h"
#include "server/Leaderboard.h"
#include "server/LeaderboardStore.h"
#include "server/NetworkKey.h"
#include "server/PlayerNames.h"
#include "server/StoreCases.h"
#include "server/Secrets.h"
#include "server/Served.h"
#include "server/VerifyQueue.h"
#include "support/BotGame.h"

namespace {

using json = nlohmann::json;

// Wall-clock seconds since the epoch, the unit in which tickets carry their issue and expiry
// times.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
// CPU time of the whole process, all threads together. The server under test runs in this process,
// so its work is counted with the client's, while time spent waiting is not.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// A ticket put in the store behind the server's back, issued `age` seconds ago.
std::string Ticket(const std::string& where, int64_t player, uint64_t seed, int64_t age = 3600,
                   int64_t validFor = 86400) {
  // Opens the store a second time beside the running server. This lets a test choose the seed and
  // the age, which the server's own tickets do not allow: by default the ticket is an hour old and
  // has 23 more to run.
  std::string why;
  auto store = OpenLeaderboardStore(where, why);
  EXPECT_TRUE(store) << why;
  if (!store) return {};
  GameTicket t{RandomHex(16), player, seed, Now() - age, Now() - age + validFor, false};
  EXPECT_TRUE(store->AddTicket(t, 1000));
  return t.id;
}

// The 42 bytes: the most frames a replay may have, of a quarter second each (30 hours), paused
// at the first frame.
GameReplay PausedForHours(uint64_t seed) {
  GameReplay r;
  r.seed = seed;
  // 432000 frames of 60 ticks are 25,920,000 ticks, which at 240 a second is 108,000 seconds, or
  // 30 hours. A long stretch is one run, which is how so much time fits in so few bytes.
  r.runs = {{432000, 60}};
  r.commands = {{1, ReplayCommand::PauseRestart}};
  return r;
}

// The most a replay may cost and still be let through: the most frames, of one tick each (half
// an hour at 240 Hz), paused, and every nine minutes resumed for a frame, turned and paused
// again, so no stretch goes without a move in play.
GameReplay PausedButTurning(uint64_t seed) {
  GameReplay r = PausedForHours(seed);
  r.runs = {{432000, 1}};
  // Nine minutes are 129,600 frames of one tick, so the turns come at frames 129600, 259200 and
  // 388800, and the last pause leaves about three minutes. Resume and Rotate share a frame and the
  // pause follows in the next; the commands stay in frame order.
  for (uint32_t f = 9 * 60 * 240; f + 1 < 432000; f += 9 * 60 * 240) {
    r.commands.push_back({f, ReplayCommand::Resume});
    r.commands.push_back({f, ReplayCommand::Rotate});
    r.commands.push_back({f + 1, ReplayCommand::PauseRestart});
  }
  return r;
}

class Trust : public BotGame, public ::testing::WithParamInterface<StoreCase> {
 protected:
  // One PostgreSQL serves the whole suite, started before its first test and removed after its
  // last; separate tests get separate databases from Where().
  static void SetUpTestSuite() { StoreCases::StartSuite(); }
  static void TearDownTestSuite() { StoreCases::StopSuite(); }
  // The check belongs in SetUp: a skip or a fatal failure there keeps the test body from running.
  void SetUp() override { STACKWELL_STORE_CASE_SETUP(GetParam()); }
  // A fresh, empty store of the case's kind.
  std::string Where() { return StoreCases::Fresh(GetParam(), "trust"); }
};

struct Player {
  int64_t id = 0;
  std::string token;
};
Player Create(httplib::Client& http, const std::string& name) {
  auto res = http.Post("/v1/players", json{{"name", name}}.dump(), "application/json");
  // A failure is recorded without ending the caller, which then gets id 0 and an empty token.
  EXPECT_TRUE(res && res->status == 201) << name << ": " << (res ? res->body : "no answer");
  if (!res || res->status != 201) return {};
  const json p = json::parse(res->body);
  return {p["id"].get<int64_t>(), p["token"].get<std::string>()};
}

TEST_P(Trust, TheTicketNotTheBytesIdentifiesAGame) {
  GameRecorder::Get().ClearLast();
  auto replay = Play(20270103, 12);
  ASSERT_TRUE(replay);
  Unbuild();
  ServerOptions options;
  options.database = Where();
  Served served(options);
  auto http = served.Client(10);
  const Player ann = Create(http, "Ann"), bob = Create(http, "Bob");

  // Asked for: the seed as text, for a week.
  auto asked = http.Post("/v1/games", Bearer(ann.token), "", "application/json");
  ASSERT_TRUE(asked);
  ASSERT_EQ(asked->status, 201) << asked->body;
  const json t = json::parse(asked->body);
  EXPECT_EQ(t["ticket"].get<std::string>().size(), 32u);
  // As text the seed keeps all 64 bits; readers that hold JSON numbers as doubles would round it
  // above 2^53. stoull throws if the text is no number.
  EXPECT_NO_THROW((void)std::stoull(t["seed"].get<std::string>()));
  EXPECT_EQ(t["expires"].get<int64_t>() - t["issued"].get<int64_t>(), 7 * 86400);
  EXPECT_EQ(http.Post("/v1/games", "", "application/json")->status, 401);

  const std::string wire = Base64Encode(EncodeReplay(*replay));
  auto submit = [&](const Player& who, const std::string& b64, const std::string& ticket) {
    auto res = http.Post("/v1/scores", Bearer(who.token), json{{"replay", b64}, {"ticket", ticket}}.dump(),
                         "application/json");
    // When no answer came, the status is -1, which matches none of the expected ones.
    return res ? std::pair{res->status, res->body} : std::pair{-1, std::string()};
  };
  // Put in directly, because a ticket asked of the server carries a seed of the server's choosing,
  // and this one has to match the recorded game.
  const std::string annsTicket = Ticket(options.database, ann.id, replay->seed);
  GameReplay split = *replay;  // the same game with its first run in two
  // The first run gives up one frame to a new run of equal ticks put before it, so 10 frames
  // become 1 and 9. With a single frame the second run would be left empty.
  ASSERT_GE(split.runs[0].frames, 2u);
  split.runs.insert(split.runs.begin(), {1, split.runs[0].ticks});
  // After the insert the original first run sits at index 1.
  --split.runs[1].frames;
  GameReplay noted = *replay;  // the same game with a reset that did nothing: other bytes
  // Frame numbers start at 0, so the last one is FrameCount() - 1.
  noted.commands.push_back({static_cast<uint32_t>(replay->FrameCount() - 1), ReplayCommand::Reset});
  // Status and reason are both checked: the rows share 422, and only the text shows that the
  // intended rule refused them. The expired ticket, for example, was issued eight days ago for
  // seven, so it ran out yesterday.
  const struct {
    const char* what;
    Player who;
    std::string b64, ticket;
    int status;
    const char* reason;
  } refused[] = {
      {"captured and sent first by another", bob, wire, annsTicket, 422, "not a ticket of this player"},
      {"with a ticket of the thief's own", bob, wire, Ticket(options.database, bob.id, 1), 422, "seed"},
      {"a ticket of another seed", ann, wire, Ticket(options.database, ann.id, replay->seed + 1), 422, "seed"},
      {"an expired ticket", ann, wire, Ticket(options.database, ann.id, replay->seed, 8 * 86400, 7 * 86400), 422,
       "expired"},
      {"longer than its ticket's age", ann, wire, Ticket(options.database, ann.id, replay->seed, 0), 422, "longer than"},
      {"a made-up ticket", ann, wire, std::string(32, 'a'), 422, "not a ticket"},
      {"no ticket (a build from before)", ann, wire, "", 422, "ticket"},
      {"re-encoded with a run split", ann, Base64Encode(EncodeReplay(split)), annsTicket, 422, "same ticks"},
  };
  // A refusal must not spend the ticket. Ann's is used in the first row and again in the last, and
  // is still good for the accepted submission after the loop.
  for (const auto& r : refused) {
    // For the row without a ticket the member is left out of the JSON altogether, which is not the
    // same request as one with an empty ticket.
    auto [status, body] = r.ticket.empty() ? [&] {
      auto res = http.Post("/v1/scores", Bearer(r.who.token), json{{"replay", r.b64}}.dump(), "application/json");
      return std::pair{res->status, res->body};
    }() : submit(r.who, r.b64, r.ticket);
    EXPECT_EQ(status, r.status) << r.what << ": " << body;
    EXPECT_NE(body.find(r.reason), std::string::npos) << r.what << ": " << body;
  }
  auto ok = submit(ann, wire, annsTicket);
  ASSERT_EQ(ok.first, 200) << ok.second;
  // Once used, the ticket takes nothing more, whatever the bytes.
  for (const std::string& again : {wire, Base64Encode(EncodeReplay(noted))}) {
    auto res = submit(ann, again, annsTicket);
    EXPECT_EQ(res.first, 409) << res.second;
  }
  auto board = http.Get("/v1/boards/all?top=10");
  ASSERT_TRUE(board);
  const json b = json::parse(board->body);
  // One row, although the game was sent three times with a good ticket.
  ASSERT_EQ(b["top"].size(), 1u);
  EXPECT_EQ(b["top"][0]["id"], ann.id);
  EXPECT_EQ(b["top"][0]["score"], replay->score);
}

// Run SQL on the store behind the server's back.
void Sql(const std::string& where, const std::string& sql) {
  // A connection string holds "dbname=" and a file path does not, which decides the tool. Both
  // psql and sqlite3 must be on the PATH.
  const bool postgres = where.find("dbname=") != std::string::npos;
  // The SQL goes through the shell inside double quotes, so a dollar sign in it needs a backslash:
  // the $$ around a PostgreSQL function body would otherwise become the shell's process id.
  const std::string command = (postgres ? "psql \"" + where + "\" -q -v ON_ERROR_STOP=1 -c \"" : "sqlite3 '" + where + "' \"") +
                              sql + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_P(Trust, AScoreTheStoreCouldNotKeepLeavesItsTicketToBeSentAgain) {
  GameRecorder::Get().ClearLast();
  auto replay = Play(20270104, 12);
  ASSERT_TRUE(replay);
  Unbuild();
  ServerOptions options;
  options.database = Where();
  Served served(options);
  auto http = served.Client(10);
  const Player ann = Create(http, "Ann");
  const std::string ticket = Ticket(options.database, ann.id, replay->seed);
  const std::string body = json{{"replay", Base64Encode(EncodeReplay(*replay))}, {"ticket", ticket}}.dump();
  const bool postgres = std::string(GetParam().kind) == "postgresql";
  // The database fails the score's insert, after the game has been verified.
  Sql(options.database, postgres ? "CREATE FUNCTION down() RETURNS trigger AS \\$\\$ BEGIN RAISE EXCEPTION 'down'; END \\$\\$"
                                   " LANGUAGE plpgsql; CREATE TRIGGER down BEFORE INSERT ON scores FOR EACH ROW EXECUTE FUNCTION down()"
                                 : "CREATE TRIGGER down BEFORE INSERT ON scores BEGIN SELECT RAISE(ABORT, 'down'); END");
  // The game passes verification and then its insert fails. The answer has to be one that invites
  // another try, and the ticket must stay unspent, or the player would lose the score to a fault
  // of the server.
  auto failed = http.Post("/v1/scores", Bearer(ann.token), body, "application/json");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 503) << failed->body;
  // PostgreSQL ties a trigger's name to its table and wants the table named; SQLite does not take
  // that clause.
  Sql(options.database, "DROP TRIGGER down" + std::string(postgres ? " ON scores" : ""));
  // Sent again as the game does after a 503: ranked once, and then the ticket is spent.
  auto again = http.Post("/v1/scores", Bearer(ann.token), body, "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200) << again->body;
  // The same body a third time: now the score is stored, so the ticket is spent.
  auto third = http.Post("/v1/scores", Bearer(ann.token), body, "application/json");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 409) << third->body;
}

TEST_P(Trust, AReplayIdleForHoursIsRefusedBeforeItIsPlayed) {
  ServerOptions options;
  options.database = Where();
  Served served(options);
  auto http = served.Client(10);
  const Player ann = Create(http, "Ann");
  const std::string bytes = EncodeReplay(PausedForHours(5));
  // Pins the size that makes the case worth testing: 42 bytes stand for 30 hours of game.
  EXPECT_EQ(bytes.size(), 42u);
  // Old enough for its 30 hours: what refuses it is its cost.
  const std::string ticket = Ticket(options.database, ann.id, 5, 31 * 3600, 7 * 86400);
  const double cpu = CpuSeconds();
  auto res = http.Post("/v1/scores", Bearer(ann.token), json{{"replay", Base64Encode(bytes)}, {"ticket", ticket}}.dump(),
                       "application/json");
  // The time is printed for the reader and not checked, since it depends on the machine.
  const double spent = CpuSeconds() - cpu;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 422);
  // The 30 hours without a move, in minutes.
  EXPECT_NE(res->body.find("no move for 1800 min"), std::string::npos) << res->body;
  std::printf("the 42-byte paused replay (%s): refused in %.2f ms of CPU, server and client\n", GetParam().kind,
              spent * 1000);
}

TEST_P(Trust, NamesThatReadAlikeAreOneName) {
  ServerOptions options;
  options.database = Where();
  // The loop below makes many attempts from one address, so the bursts are raised; otherwise a 429
  // could take the place of the 409 looked for.
  options.leaderboard.createBurst = options.leaderboard.submitBurst = 100;
  Served served(options);
  auto http = served.Client(10);
  const Player alice = Create(http, "alice");
  const Player bob = Create(http, "bob");
  // These spellings differ in case, width, script or outer blanks. Each is tried both as a new
  // player and as a rename, since the two ways to a name must share the rule.
  for (const char* same : {"alice", "Alice", "ＡＬＩＣＥ", "\xd0\xb0lice" /* Cyrillic а */, "alice ", " ALICE"}) {
    auto res = http.Post("/v1/players", json{{"name", same}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 409) << same << ": " << res->body;
    auto rename = http.Put("/v1/me/name", Bearer(bob.token), json{{"name", same}}.dump(), "application/json");
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->status, 409) << same << ": " << rename->body;
  }
  // Her own name in another case is hers to take; the board shows it as written.
  auto own = http.Put("/v1/me/name", Bearer(alice.token), json{{"name", "Alice "}}.dump(), "application/json");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200) << own->body;
  EXPECT_EQ(json::parse(own->body)["name"], "Alice");
  // A zero-width space inside makes the name invalid, so it is refused as such and not compared
  // with alice.
  auto hidden = http.Post("/v1/players", json{{"name", "al\u200bice"}}.dump(), "application/json");
  EXPECT_EQ(hidden->status, 422);
}

TEST_P(Trust, NamesFromBeforeKeysKeepTheOldestOwner) {
  const std::string where = Where();
  std::string why;
  auto store = OpenLeaderboardStore(where, why);
  ASSERT_TRUE(store) << why;
  // CreatePlayer stores a name without its key, so both spellings get in, as two players a second
  // apart.
  const auto first = store->CreatePlayer("Eve", Sha256Hex("1"), 1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(store->CreatePlayer("eve", Sha256Hex("2"), 2));
  std::vector<std::string> log;
  // Building the Leaderboard fills in the missing keys: the older Eve gets the key, and the later
  // one, whose key would be the same, keeps her name without one. The log is declared first
  // because the callback refers to it.
  Leaderboard board(std::move(store), {}, [&](const std::string& line) { log.push_back(line); });
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("1 names given their key, 1 kept without one"), std::string::npos) << log[0];
  // The first store has been moved into the board, so the check opens the database again. "EVE" is
  // a duplicate because the key is now taken.
  auto again = OpenLeaderboardStore(where, why);
  int64_t id = 0;
  EXPECT_EQ(again->CreateNamedPlayer("EVE", CheckPlayerName("EVE", why)->key, Sha256Hex("3"), 3, id),
            LeaderboardStore::Added::Duplicate);
}

TEST_P(Trust, TokenChecksAreLimitedBeforeTheLookupBadTokensIncluded) {
  ServerOptions options;
  options.database = Where();
  options.leaderboard.tokenCheckBurst = 20;
  // The refill is one check a minute, so a test that ends sooner sees just the 20 of the burst.
  options.leaderboard.tokenChecksPerMinutePerAddress = 1;
  Served served(options);
  auto http = served.Client(10);
  int unknown = 0, limited = 0;
  // The three routes take turns and every token is a new random one. The first 20 requests are
  // looked up and found unknown; the other 40 get 429 before that, which shows one allowance
  // shared by the routes and not 20 for each.
  for (int i = 0; i < 60; ++i) {
    auto res = i % 3 == 0   ? http.Post("/v1/scores", Bearer(RandomHex(32)), R"({"replay":"","ticket":""})", "application/json")
               : i % 3 == 1 ? http.Put("/v1/me/name", Bearer(RandomHex(32)), R"({"name":"x"})", "application/json")
                            : http.Post("/v1/games", Bearer(RandomHex(32)), "", "application/json");
    ASSERT_TRUE(res);
    if (res->status == 401) ++unknown;
    if (res->status == 429) ++limited;
  }
  EXPECT_EQ(unknown, 20);
  EXPECT_EQ(limited, 40);
}

TEST_P(Trust, VerifiedGameTimeIsBudgetedPerPlayerAndPerNetwork) {
  ServerOptions options;
  options.database = Where();
  LeaderboardLimits& l = options.leaderboard;
  // A millionth of an hour per hour gives back 3.6 ms of game time an hour, next to nothing during
  // the test. The bursts are in hours too, so 15.0 / 3600 is 15 seconds.
  l.gameHoursPerHourPerPlayer = l.gameHoursPerHourPerNetwork = 1e-6;  // nothing comes back meanwhile
  l.gameHoursBurstPerPlayer = 15.0 / 3600;
  l.gameHoursBurstPerNetwork = 25.0 / 3600;
  Served served(options);
  auto http = served.Client(10);
  const Player ann = Create(http, "Ann"), bob = Create(http, "Bob");
  // Ten seconds of play that never ends in game over: verified, and refused for it.
  GameReplay tenSeconds;
  // 600 frames of 4 ticks are 2400 ticks, 10 seconds at 240 a second.
  tenSeconds.runs = {{600, 4}};
  auto submit = [&](const Player& who, uint64_t seed) {
    // A new seed with a ticket to match makes each submission a game of its own, so no repeat is
    // refused with 409.
    tenSeconds.seed = seed;
    auto res = http.Post("/v1/scores", Bearer(who.token),
                         json{{"replay", Base64Encode(EncodeReplay(tenSeconds))}, {"ticket", Ticket(options.database, who.id, seed)}}.dump(),
                         "application/json");
    return res ? res->status : -1;
  };
  // Ann's first game takes her from 15 s to 5 and the network from 25 to 15; 5 is too little for
  // her second. Bob's first brings the network down to 5, which no longer covers another 10. The
  // 422s were verified and still cost their time.
  EXPECT_EQ(submit(ann, 1), 422);  // played
  EXPECT_EQ(submit(ann, 2), 429);  // Ann's 15 s are spent
  EXPECT_EQ(submit(bob, 3), 422);  // Bob has his own, and the network 15 s left
  EXPECT_EQ(submit(bob, 4), 429);  // the network's 25 s are spent
}

// Runs the tests above once per store. The kind ends up in the test's name, where gtest allows
// letters, digits and underscores; "postgresql" is also the text that StoreCase::postgres()
// compares with.
INSTANTIATE_TEST_SUITE_P(Kinds, Trust, ::testing::Values(StoreCase{"sqlite"}, StoreCase{"postgresql"}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(Trust, LimitsCountByNetwork) {
  const struct {
    const char* address;
    const char* key;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.0.0.2", "127.0.0.2"},
      {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:1:2:3", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(NetworkKey(c.address), c.key) << c.address;
}

// The limits themselves count by network: another address of one /64 gets no fresh allowance.
TEST(Trust, ALimitIsSharedByTheAddressesOfOneNetwork) {
  auto path = std::filesystem::temp_directory_path() / ("stackwell-net-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(path);
  std::string why;
  auto store = OpenLeaderboardStore(path.string(), why);
  ASSERT_TRUE(store) << why;
  LeaderboardLimits limits;
  limits.createBurst = 2;
  Leaderboard board(std::move(store), limits, nullptr);
  Router router;
  board.AddRoutes(router);
  // The handler is taken from the router and called directly, because a real connection could not
  // come from these addresses.
  const Route* create = router.Find("POST", "/v1/players").route;
  ASSERT_TRUE(create);
  int n = 0;
  auto from = [&](const char* address) {
    HttpRequest req;
    req.method = "POST";
    req.path = "/v1/players";
    req.remoteAddress = address;
    // The counter gives each player another name, so a refusal here comes from the limit and not
    // from a name in use.
    req.body = json{{"name", "p" + std::to_string(++n)}}.dump();
    req.header = [](const std::string&) { return std::nullopt; };
    return create->handler(req).status;
  };
  EXPECT_EQ(from("2001:db8:7:7::1"), 201);
  EXPECT_EQ(from("2001:db8:7:7:ffff::2"), 201);
  EXPECT_EQ(from("2001:db8:7:7:1234:5678:9abc:def0"), 429);  // the same /64
  EXPECT_EQ(from("2001:db8:7:8::1"), 201);                   // the next one
  EXPECT_EQ(from("192.0.2.1"), 201);
  EXPECT_EQ(from("::ffff:192.0.2.1"), 201);
  EXPECT_EQ(from("192.0.2.1"), 429);  // as IPv4 or mapped, one address
}

TEST(Trust, NamesTable) {
  // Three emoji joined by two joiners, 18 bytes that read as one character. Three of these in a
  // row must count as three.
  const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";  // 👨‍👩‍👧
  std::string sixteenEmoji, seventeenEmoji, stacks, zalgo = "a";
  for (int i = 0; i < 16; ++i) sixteenEmoji += "\xf0\x9f\x98\x80";  // 😀
  seventeenEmoji = sixteenEmoji + "\xf0\x9f\x98\x80";
  // Five bytes each, 80 in all: the limit of 16 counts characters as seen, so this fits, and one
  // more letter does not.
  for (int i = 0; i < 16; ++i) stacks += "e\xcc\x81\xcc\xa3";  // e with an acute and a dot below
  // The marks run from 0x80 to 0x8E and all sit on the one letter, so the name is a single
  // character and has to fail for its pile of marks, not its length.
  for (int i = 0; i < 15; ++i) zalgo += std::string{'\xcc', static_cast<char>(0x80 + i)};  // U+0300.. U+030E
  // Where a literal is split, as in "\xae" "b", the split ends the hex escape; b is a hex digit
  // and would otherwise be read as part of it.
  const struct {
    std::string name;
    bool ok;
    const char* what;
  } cases[] = {
      {"alice", true, "plain"},
      {"Ånna Łukasz", true, "Latin with marks"},
      {"北京の友達", true, "CJK"},
      {family + family + family, true, "three family emoji: three characters of 21 code points"},
      {sixteenEmoji, true, "16 emoji"},
      {seventeenEmoji, false, "17 emoji"},
      {stacks, true, "16 characters of two marks each"},
      {stacks + "e", false, "17 characters"},
      {zalgo, false, "one character under 15 marks"},
      {"e\xcc\x81\xcc\x81", false, "a mark repeated on one character"},
      {"\xe2\x80\x8d\xe2\x80\x8d", false, "only joiners"},
      {"\xe2\x81\xa0\xe2\x81\xa1\xe2\x81\xa2\xe2\x81\xa3\xe2\x81\xa4", false, "U+2060..2064"},
      {"\xe3\x85\xa4\xe3\x85\xa4", false, "Hangul fillers"},
      {"\xe2\xa0\x80\xe2\xa0\x80", false, "Braille blanks"},
      {"\xcc\x81\xcc\x82", false, "only combining marks"},
      {"\xf3\xa0\x81\x81\xf3\xa0\x81\x82", false, "tag characters"},
      {"al\xe2\x80\x8b" "ice", false, "a zero-width space inside"},
      {"a\xe2\x80\xae" "b", false, "a direction override"},
      {"a\nb", false, "a control"},
      {"   ", false, "blanks"},
      {"", false, "empty"},
      {"\xff\xfe", false, "not UTF-8"},
      {std::string(129, 'a'), false, "past the byte cap"},
  };
  for (const auto& c : cases) {
    std::string why;
    auto name = CheckPlayerName(c.name, why);
    EXPECT_EQ(name.has_value(), c.ok) << c.what << ": " << why;
    // A refused name must come with a reason.
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
  // One key for what reads alike, another for what does not.
  std::string why;
  const std::string key = CheckPlayerName("alice", why)->key;
  for (const char* same : {"Alice", "ＡＬＩＣＥ", "\xd0\xb0lice", "alice ", "ALICE"}) EXPECT_EQ(CheckPlayerName(same, why)->key, key) << same;
  // The blank in "a lice" is inside the name and counts, unlike the outer ones above.
  for (const char* other : {"alicia", "a lice", "bob"}) EXPECT_NE(CheckPlayerName(other, why)->key, key) << other;
}

// The queue alone, with verifications that only wait: one network's flood delays another's
// game by at most the one being verified.
TEST(VerifyQueue, NetworksAndTheirPlayersTakeTurns) {
  VerifyQueue queue(64, 4);
  std::mutex m;
  std::vector<std::string> order;
  std::promise<void> started;
  // A stand-alone job waits 20 ms and then notes its name, so `order` holds the order of
  // finishing. `signal` may be set for one job only: a promise that is set twice throws.
  auto job = [&](std::string name, bool signal = false) {
    return VerifyQueue::Job{[&, name, signal] {
                              if (signal) started.set_value();
                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                              std::lock_guard lock(m);
                              order.push_back(name);
                            },
                            nullptr};
  };
  ASSERT_TRUE(queue.Push("flood", 1, job("f0", true)));
  // Waits until f0 is being worked on, so that the jobs queued next find the flood already under
  // way.
  started.get_future().wait();
  // The flood comes from players 1, 2 and 3 in turn. More accounts must not win the network more
  // turns.
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(queue.Push("flood", 1 + i % 3, job("f" + std::to_string(i))));
  ASSERT_TRUE(queue.Push("home", 7, job("honest")));
  while (queue.waiting() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // waiting() at zero means that the jobs have been taken, not that they are done; the pause gives
  // the last of them time for their 20 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard lock(m);
  ASSERT_GE(order.size(), 2u);
  // Done no later than the one being verified when it came (the workers verify at once, so it
  // may even end first), and before the flood's next.
  const auto honest = std::find(order.begin(), order.end(), "honest") - order.begin();
  EXPECT_LE(honest, 1);
  // Of the first two to finish, the one that is not "honest" must be f0, so none of the flood's
  // later jobs came before it.
  EXPECT_EQ(order[honest == 0 ? 1 : 0], "f0");
}

// The real verifier, a flood of the costliest replays let through from one network over five
// accounts, and an honest player's game beside it.
class Flood : public BotGame {};

TEST_F(Flood, AnHonestGameIsAnsweredBesideAFloodOfTheCostliestReplays) {
  GameRecorder::Get().ClearLast();
  auto replay = Play(20270104, 12);
  ASSERT_TRUE(replay);
  Unbuild();
  auto path = std::filesystem::temp_directory_path() / ("stackwell-flood-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(path);
  std::string why;
  auto store = OpenLeaderboardStore(path.string(), why);
  ASSERT_TRUE(store) << why;
  struct Who {
    std::string token, address;
    int64_t id;
  };
  std::vector<Who> flooders;
  for (int i = 0; i < 5; ++i) {
    Who w{RandomHex(32), "203.0.113.9", 0};
    // The store keeps the hash of the token, while the token itself goes out with the requests.
    w.id = *store->CreatePlayer("flood" + std::to_string(i), Sha256Hex(w.token), 1);
    flooders.push_back(w);
  }
  Who honest{RandomHex(32), "198.51.100.1", 0};
  honest.id = *store->CreatePlayer("honest", Sha256Hex(honest.token), 2);
  // Tickets for every replay, old enough for two hours of play.
  auto ticket = [&](int64_t player, uint64_t seed) {
    GameTicket t{RandomHex(16), player, seed, Now() - 3 * 3600, Now() + 3600, false};
    EXPECT_TRUE(store->AddTicket(t, 1000));
    return t.id;
  };
  std::vector<std::pair<Who, std::string>> flood;
  for (int round = 0; round < 4; ++round)
    for (const Who& w : flooders) {
      // The count so far makes the seeds 1000 to 1019 over four rounds of five accounts, each
      // replay with a ticket of its own. No submission can be refused as a repeat.
      const uint64_t seed = 1000 + flood.size();
      flood.push_back({w, json{{"replay", Base64Encode(EncodeReplay(PausedButTurning(seed)))}, {"ticket", ticket(w.id, seed)}}.dump()});
    }
  const std::string honestBody =
      json{{"replay", Base64Encode(EncodeReplay(*replay))}, {"ticket", ticket(honest.id, replay->seed)}}.dump();

  LeaderboardLimits limits;
  limits.verifyWorkers = 4;
  Leaderboard board(std::move(store), limits, nullptr);
  Router router;
  board.AddRoutes(router);
  const Route* scores = router.Find("POST", "/v1/scores").route;
  ASSERT_TRUE(scores);
  auto send = [&](const Who& w, const std::string& body) {
    // Shared because the callback is copied into the route's function object and a promise cannot
    // be copied. It also keeps the promise alive when the answer comes from a worker after `send`
    // has returned.
    auto answered = std::make_shared<std::promise<int>>();
    HttpRequest req;
    req.method = "POST";
    req.path = "/v1/scores";
    req.remoteAddress = w.address;
    req.body = body;
    const std::string auth = "Bearer " + w.token;
    req.header = [auth](const std::string& name) { return name == "Authorization" ? std::optional(auth) : std::nullopt; };
    req.query = [](const std::string&) { return std::nullopt; };
    scores->deferred(req, [answered](HttpResponse res) { answered->set_value(res.status); });
    return answered->get_future();
  };
  std::vector<std::future<int>> flooding;
  const auto floodStart = std::chrono::steady_clock::now();
  for (auto& [w, body] : flood) flooding.push_back(send(w, body));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the first is being verified
  const auto start = std::chrono::steady_clock::now();
  auto mine = send(honest, honestBody);
  // Blocks until the honest game is answered, before the flood's answers are looked at.
  const int status = mine.get();
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 200);
  int refused = 0, limited = 0, busy = 0;
  for (auto& f : flooding) {
    const int s = f.get();
    // Three outcomes are allowed: 422 verified and refused, 429 over a game-time budget, 503
    // beyond the queue. How the 20 divide among them depends on the machine, so just their sum is
    // checked and the times are printed.
    if (s != 422 && s != 429 && s != 503) ADD_FAILURE() << s;
    refused += s == 422;
    limited += s == 429;
    busy += s == 503;
  }
  const double floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
  EXPECT_EQ(refused + limited + busy, static_cast<int>(flood.size()));
  std::printf("flood: %zu replays of 432,000 paused frames from 5 accounts of one address (%d verified and refused, %d over "
              "the game-time budgets, %d beyond the queue) in %.1f s; the honest game beside it answered in %.2f s\n",
              flood.size(), refused, limited, busy, floodSeconds, waited);
  board.Stop();
}

// Two players of two networks, their games through the real verifier on two workers: each
// verification waits, once played, until the other is in progress too, which it never is when
// the workers take turns.
class AtOnce : public BotGame {};

TEST_F(AtOnce, SeveralPlayersGamesAreVerifiedAtTheSameTime) {
  std::vector<GameReplay> games;
  for (uint64_t seed : {20270105, 20270106}) {
    GameRecorder::Get().ClearLast();
    auto replay = Play(seed, 12);
    ASSERT_TRUE(replay);
    games.push_back(*replay);
    Unbuild();
  }
  auto path = std::filesystem::temp_directory_path() / ("stackwell-atonce-" + std::to_string(getpid()) + ".db");
  std::filesystem::remove(path);
  std::string why;
  auto store = OpenLeaderboardStore(path.string(), why);
  ASSERT_TRUE(store) << why;
  struct Who {
    std::string token, address, body;
  };
  std::vector<Who> players;
  for (std::size_t i = 0; i < games.size(); ++i) {
    // One IPv4 and one IPv6 address, so the two players count as different networks.
    Who w{RandomHex(32), i == 0 ? "198.51.100.1" : "2001:db8::1", {}};
    const int64_t id = *store->CreatePlayer("at once " + std::to_string(i), Sha256Hex(w.token), 1);
    GameTicket t{RandomHex(16), id, games[i].seed, Now() - 3 * 3600, Now() + 3600, false};
    ASSERT_TRUE(store->AddTicket(t, 1000));
    w.body = json{{"replay", Base64Encode(EncodeReplay(games[i]))}, {"ticket", t.id}}.dump();
    players.push_back(w);
  }

  // Shared with the verifier below, which runs on the board's workers. Declared before the board,
  // so they are still there when its workers end.
  std::mutex m;
  std::condition_variable changed;
  int inProgress = 0, mostAtOnce = 0;
  LeaderboardLimits limits;
  limits.verifyWorkers = 2;
  // Takes the place of the board's own verifier and calls the real one first, outside the lock, so
  // that both games can be played side by side. It hands on the verdict's frames and reason.
  Leaderboard board(std::move(store), limits, nullptr, [&](const GameReplay& replay, int64_t& frames, std::string& why) {
    const ReplayVerdict verdict = VerifyReplay(replay);
    frames = static_cast<int64_t>(verdict.frames);
    why = verdict.why;
    std::unique_lock lock(m);
    mostAtOnce = std::max(mostAtOnce, ++inProgress);
    changed.notify_all();
    // Waits on the highest count and not the present one: the other game may already have finished
    // and lowered inProgress before this one wakes. Waiting releases the lock, which lets the
    // other in. If the workers took turns, the 5 seconds would run out and the test would fail
    // instead of hanging.
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return mostAtOnce >= 2; });
    --inProgress;
    return verdict.ok;
  });
  Router router;
  board.AddRoutes(router);
  const Route* scores = router.Find("POST", "/v1/scores").route;
  ASSERT_TRUE(scores);
  std::vector<std::future<int>> answers;
  for (const Who& w : players) {
    auto answered = std::make_shared<std::promise<int>>();
    // The future is taken before the request is handed over, so it is there however soon the
    // answer comes.
    answers.push_back(answered->get_future());
    HttpRequest req;
    req.method = "POST";
    req.path = "/v1/scores";
    req.remoteAddress = w.address;
    req.body = w.body;
    const std::string auth = "Bearer " + w.token;
    req.header = [auth](const std::string& name) { return name == "Authorization" ? std::optional(auth) : std::nullopt; };
    req.query = [](const std::string&) { return std::nullopt; };
    scores->deferred(req, [answered](HttpResponse res) { answered->set_value(res.status); });
  }
  // Both answers are awaited first, so neither verification is still raising mostAtOnce when it is
  // read.
  for (auto& a : answers) EXPECT_EQ(a.get(), 200);
  EXPECT_EQ(mostAtOnce, 2) << "the two games were verified one after the other";
  board.Stop();
  std::filesystem::remove(path);
}

}  // namespace
