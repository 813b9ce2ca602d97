// Kept games and the daily challenge, on SQLite and on a PostgreSQL of the test's own: ranked
// games' replays served as they were sent, nothing else served, a challenge's replays kept back
// until its day is over, its board and its leader's ghost.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <future>

#include <nlohmann/json.hpp>

#include "replay/ReplayVerifier.h"
#include "server/ApiServer.h"
#include "server/Challenge.h"
#include "server/Leaderboard.h"
#include "server/LeaderboardStore.h"
#include "server/StoreCases.h"
#include "server/Secrets.h"
#include "server/Served.h"
#include "support/RulesBot.h"

namespace {

using json = nlohmann::json;

httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Each test runs twice, once on SQLite and once on PostgreSQL. Where() hands it an emptied store,
// which it uses either through a served HTTP server or through Routes, where the clock can be
// moved to any second.
class KeptGames : public ::testing::TestWithParam<StoreCase> {
 protected:
  // googletest calls this once before the suite's first test and its counterpart once after the
  // last, so the tests share whatever it starts. What keeps them apart is the fresh store each
  // asks for.
  static void SetUpTestSuite() { StoreCases::StartSuite(); }
  static void TearDownTestSuite() { StoreCases::StopSuite(); }
  void SetUp() override { STACKWELL_STORE_CASE_SETUP(GetParam()); }
  // A fresh, empty store of the case's kind.
  std::string Where() { return StoreCases::Fresh(GetParam(), "kept"); }
};

// The leaderboard's routes called as the server calls them, on a clock of the test's.
class Routes {
 public:
  // Opens the store, gives it to the leaderboard and registers the routes with the router. No
  // server is started: Call finds a route in router_ and runs it directly. A store that fails to
  // open is reported with its reason, by EXPECT because a constructor cannot use the ASSERT
  // macros.
  Routes(const std::string& where, LeaderboardLimits limits) {
    std::string why;
    auto store = OpenLeaderboardStore(where, why);
    EXPECT_TRUE(store) << why;
    board_ = std::make_unique<Leaderboard>(std::move(store), limits, nullptr);
    // The clock reads now_ through this, so the object must stay where it was built. now_ is
    // declared before board_ and so destroyed after it, which keeps the value alive for as long as
    // the board may ask the time.
    board_->SetClock([this] { return now_.load(); });
    board_->AddRoutes(router_);
  }
  void At(int64_t now) { now_ = now; }
  // Builds a request by hand and returns the route's answer, waiting for it where the route
  // answers later. An empty token sends no Authorization header at all, so the same helper makes
  // both anonymous calls and a player's.
  HttpResponse Call(const std::string& method, const std::string& path, const std::string& token = {},
                    const std::string& body = {}, std::map<std::string, std::string> query = {}) {
    HttpRequest req;
    req.method = method;
    req.path = path;
    req.remoteAddress = "127.0.0.1";
    req.body = body;
    // Answers to the exact spelling "Authorization" and to no other header. The token is captured
    // by value, so the function does not depend on the caller's argument.
    req.header = [token](const std::string& name) -> std::optional<std::string> {
      if (name == "Authorization" && !token.empty()) return "Bearer " + token;
      return std::nullopt;
    };
    req.query = [query](const std::string& name) -> std::optional<std::string> {
      auto it = query.find(name);
      return it == query.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // A path or method without a route gives the router's own error status, so a test sees a 404
    // here much as a client would.
    const Router::Match match = router_.Find(method, path);
    if (!match.route) return Router::Error(match.status);
    if (match.route->handler) return match.route->handler(req);
    // A deferred route may answer from another thread, so the call waits on a promise. The promise
    // lives on this stack frame and is captured by reference: the route must answer exactly once,
    // since without an answer get() would wait forever and a second set_value would throw.
    std::promise<HttpResponse> answered;
    match.route->deferred(req, [&answered](HttpResponse res) { answered.set_value(std::move(res)); });
    return answered.get_future().get();
  }
  // Registers a player and returns the token that the later calls send as theirs. The status is
  // checked with EXPECT, as ASSERT cannot be used in a function that returns a value.
  std::string Player(const std::string& name) {
    const HttpResponse res = Call("POST", "/v1/players", {}, json{{"name", name}}.dump());
    EXPECT_EQ(res.status, 201) << res.body;
    return json::parse(res.body).value("token", "");
  }
  // A ticket's id and seed; today's challenge's when asked.
  std::pair<std::string, uint64_t> Ticket(const std::string& token, bool challenge) {
    // The seed travels as a decimal string and is read with stoull, which keeps all 64 bits. As a
    // JSON number it could be rounded above 2^53 by readers that hold numbers as doubles.
    const HttpResponse res = Call("POST", "/v1/games", token, challenge ? R"({"challenge":true})" : "{}");
    EXPECT_EQ(res.status, 201) << res.body;
    const json t = json::parse(res.body);
    return {t.value("ticket", ""), std::stoull(t.value("seed", "0"))};
  }
  // Sends the replay as Base64 of its encoded bytes, with the ticket's id beside it. Nothing is
  // checked here, because callers expect refusals as well as successes.
  HttpResponse Submit(const std::string& token, const GameReplay& replay, const std::string& ticket) {
    return Call("POST", "/v1/scores", token,
                json{{"replay", Base64Encode(EncodeReplay(replay))}, {"ticket", ticket}}.dump());
  }

 private:
  std::atomic<int64_t> now_{0};
  Router router_;
  std::unique_ptr<Leaderboard> board_;
};

TEST_P(KeptGames, ARankedGamesReplayIsServedAsSentAndNothingElseIs) {
  ServerOptions options;
  options.database = Where();
  options.leaderboard.ticketClockSlackSeconds = 3600;  // bots play faster than the clock
  Served served(options);
  auto http = served.Client(10);
  auto create = [&](const std::string& name) {
    auto res = http.Post("/v1/players", json{{"name", name}}.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 201);
    return json::parse(res->body);
  };
  // Ann is created before Bo, which also settles a tie between them in her favour, as ties go to
  // the older account.
  const json ann = create("Ann"), bo = create("Bo");
  auto ticket = [&](const json& player) {
    auto res = http.Post("/v1/games", Bearer(player["token"]), "{}", "application/json");
    EXPECT_TRUE(res && res->status == 201);
    return json::parse(res->body);
  };
  const json annTicket = ticket(ann), boTicket = ticket(bo);
  EXPECT_TRUE(annTicket["challenge"].is_null());
  ReplaySettings settings;
  // Both games are played on the seeds their tickets gave, so that each replay belongs to its
  // ticket.
  const GameReplay first = BotReplay(std::stoull(annTicket["seed"].get<std::string>()), settings, 3);
  const GameReplay second = BotReplay(std::stoull(boTicket["seed"].get<std::string>()), settings, 5);
  // Both replays are verified locally first. If the server then refuses one, the cause lies in the
  // submission or the server and not in a game the bot recorded badly.
  ASSERT_TRUE(VerifyReplay(first).ok) << VerifyReplay(first).why;
  ASSERT_TRUE(VerifyReplay(second).ok);
  ASSERT_GT(first.score, 0);
  // The encoded text is kept because the served replay is compared with this very string further
  // down.
  const std::string wire = Base64Encode(EncodeReplay(first));
  auto sent = http.Post("/v1/scores", Bearer(ann["token"]), json{{"replay", wire}, {"ticket", annTicket["ticket"]}}.dump(),
                        "application/json");
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->status, 200) << sent->body;
  const int64_t game = json::parse(sent->body)["game"];
  ASSERT_GT(game, 0);

  // Each board's row names the game that made it.
  for (const char* board : {"all", "week", "day"}) {
    // Read with Ann's token, so that the answer has a "me" row to compare as well as the top one.
    auto read = http.Get(std::string("/v1/boards/") + board, Bearer(ann["token"]));
    ASSERT_TRUE(read);
    const json b = json::parse(read->body);
    ASSERT_EQ(b["top"].size(), 1u) << board;
    EXPECT_EQ(b["top"][0]["game"], game) << board;
    EXPECT_EQ(b["me"]["game"], game) << board;
  }
  auto served_ = http.Get("/v1/games/" + std::to_string(game));
  ASSERT_TRUE(served_);
  ASSERT_EQ(served_->status, 200) << served_->body;
  const json kept = json::parse(served_->body);
  EXPECT_EQ(kept["replay"].get<std::string>(), wire);  // byte for byte
  EXPECT_EQ(kept["player"]["name"], "Ann");
  EXPECT_EQ(kept["player"]["id"], ann["id"]);
  EXPECT_EQ(kept["score"], first.score);
  EXPECT_EQ(kept["frames"], first.FrameCount());
  EXPECT_TRUE(kept["challenge"].is_null());
  EXPECT_EQ(kept["date"].get<std::string>().size(), 20u);  // 2027-01-03T06:40:00Z

  // A refused game is kept nowhere; a score kept from before replays were (a store's row with
  // none) is on the board, without a game to watch.
  GameReplay tampered = second;
  // The untouched game passed VerifyReplay above, so the 10 added points are all that is wrong
  // with it. The ticket is Bo's own and still unused, which leaves the score as the reason for the
  // 422.
  tampered.score += 10;
  auto refused = http.Post("/v1/scores", Bearer(bo["token"]),
                           json{{"replay", Base64Encode(EncodeReplay(tampered))}, {"ticket", boTicket["ticket"]}}.dump(),
                           "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  {
    // A second handle on the database the server is using, closed at the end of the block. The row
    // goes in directly because the route takes a score only with its replay, and the last, empty
    // field is that replay.
    std::string why;
    auto store = OpenLeaderboardStore(options.database, why);
    ASSERT_TRUE(store) << why;
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_EQ(store->AddScore({bo["id"].get<int64_t>(), 1, 100, now, Sha256Hex("old"), {}}), LeaderboardStore::Added::Ok);
  }
  auto all = http.Get("/v1/boards/all?top=20");  // past the second the last read is kept
  ASSERT_TRUE(all);
  const json rows = json::parse(all->body)["top"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[1]["game"].is_null());
  // Ids past Ann's game, where Bo's score without a replay may lie, then zero, a negative, a word,
  // a valid id with a trailing letter, and twenty digits, which overflow a signed 64-bit integer.
  // Each must be a plain 404, so the id has to be parsed whole and within range.
  for (const std::string& path : {std::to_string(game + 1), std::to_string(game + 2), std::string("0"), std::string("-1"),
                                  std::string("x"), std::to_string(game) + "x", std::string("99999999999999999999")}) {
    auto res = http.Get("/v1/games/" + path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << path << ": " << res->body;
  }
  // The id is a single path segment: a valid game followed by anything more is not found.
  auto nested = http.Get("/v1/games/" + std::to_string(game) + "/more");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->status, 404);
}

TEST_P(KeptGames, TheDailyChallengeHasItsBoardItsGhostAndShowsItsGamesOnlyOnceItsDayIsOver) {
  LeaderboardLimits limits;
  // A secret set here lets the test compute the expected seed itself with ChallengeSeed and
  // compare it with the one the route gives.
  limits.challengeSecret = "a secret of this test only";
  limits.ticketClockSlackSeconds = 3600;  // bots play faster than the clock
  limits.challenge.settings = ReplaySettings{0, 1, 1, 0, 0};
  Routes routes(Where(), limits);
  const int64_t day = 1767398400;  // 2026-01-03, 00:00 UTC
  // An hour into the day, so the challenge is open and midnight is still 23 hours off.
  routes.At(day + 3600);

  const HttpResponse today = routes.Call("GET", "/v1/challenge");
  ASSERT_EQ(today.status, 200) << today.body;
  const json challenge = json::parse(today.body);
  EXPECT_EQ(challenge["day"], "2026-01-03");
  EXPECT_EQ(challenge["starts"], day);
  EXPECT_EQ(challenge["ends"], day + 86400);
  const uint64_t seed = std::stoull(challenge["seed"].get<std::string>());
  EXPECT_EQ(seed, ChallengeSeed(limits.challengeSecret, day));
  EXPECT_EQ(challenge["settings"], json({{"level", 0}, {"speed", 1}, {"auto_level_up", true}, {"quick_down", false}}));
  // Another day, another seed; another secret, another seed for the same day.
  EXPECT_NE(ChallengeSeed(limits.challengeSecret, day + 86400), seed);
  EXPECT_NE(ChallengeSeed(limits.challengeSecret + "!", day), seed);

  // Two games on the same seed and options. Which scores higher is not known beforehand, so best
  // and other sort them out, and equal scores stop the test because there would be no clear
  // leader.
  const GameReplay ann = BotReplay(seed, limits.challenge.settings, 2), bo = BotReplay(seed, limits.challenge.settings, 4);
  ASSERT_NE(ann.score, bo.score);
  const GameReplay& best = ann.score > bo.score ? ann : bo;
  const GameReplay& other = ann.score > bo.score ? bo : ann;
  const std::string leader = routes.Player("Leader"), second = routes.Player("Second");
  EXPECT_EQ(routes.Call("GET", "/v1/challenge/ghost").status, 404);  // nobody yet
  // Everyone's challenge ticket is on the day's seed; an everyday one is not.
  const auto leaderTicket = routes.Ticket(leader, true), secondTicket = routes.Ticket(second, true);
  EXPECT_EQ(leaderTicket.second, seed);
  EXPECT_EQ(secondTicket.second, seed);
  EXPECT_NE(routes.Ticket(second, false).second, seed);

  // The better game goes in first, under the player named Leader, so rank 1 is right both now and
  // after the second game arrives.
  const HttpResponse first = routes.Submit(leader, best, leaderTicket.first);
  ASSERT_EQ(first.status, 200) << first.body;
  const json firstAnswer = json::parse(first.body);
  EXPECT_EQ(firstAnswer["challenge"]["day"], "2026-01-03");
  EXPECT_EQ(firstAnswer["challenge"]["rank"], 1);
  EXPECT_TRUE(firstAnswer["ranks"]["all"].is_null());  // not on the everyday boards
  const int64_t leaderGame = firstAnswer["game"];
  ASSERT_EQ(routes.Submit(second, other, secondTicket.first).status, 200);
  // The challenge's options only: the same seed on other options is refused.
  GameReplay faster = BotReplay(seed, ReplaySettings{0, 5, 1, 0, 0}, 3);
  const HttpResponse wrong = routes.Submit(second, faster, routes.Ticket(second, true).first);
  EXPECT_EQ(wrong.status, 422);
  EXPECT_NE(wrong.body.find("challenge's options"), std::string::npos) << wrong.body;

  // Asked with Second's token, so "me" is Second at rank 2 while the top row is still Leader's.
  const HttpResponse board = routes.Call("GET", "/v1/boards/challenge", second);
  ASSERT_EQ(board.status, 200) << board.body;
  const json b = json::parse(board.body);
  ASSERT_EQ(b["top"].size(), 2u);
  EXPECT_EQ(b["top"][0]["name"], "Leader");
  EXPECT_EQ(b["top"][0]["score"], best.score);
  EXPECT_EQ(b["top"][0]["game"], leaderGame);
  EXPECT_EQ(b["top"][1]["score"], other.score);
  EXPECT_EQ(b["me"]["rank"], 2);
  EXPECT_FALSE(b["published"]);
  EXPECT_TRUE(json::parse(routes.Call("GET", "/v1/boards/all").body)["top"].empty());

  // The ghost: the leader's score at each moment of their game, rising to their final score.
  const HttpResponse ghost = routes.Call("GET", "/v1/challenge/ghost");
  ASSERT_EQ(ghost.status, 200) << ghost.body;
  const json g = json::parse(ghost.body);
  EXPECT_EQ(g["name"], "Leader");
  EXPECT_EQ(g["game"], leaderGame);
  // The expected steps are computed here from the replay that was submitted, then compared pair by
  // pair with the served ones, each a frame followed by the score reached at it.
  const std::vector<ScoreStep> steps = ReplayScoreSteps(best);
  ASSERT_EQ(g["steps"].size(), steps.size());
  ASSERT_FALSE(steps.empty());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(g["steps"][i][0], steps[i].frame);
    EXPECT_EQ(g["steps"][i][1], steps[i].score);
    // Strictly greater: a step marks a moment when the score rose, so two neighbours with equal
    // scores would be an error.
    if (i) {
      EXPECT_GT(steps[i].score, steps[i - 1].score);
    }
  }
  EXPECT_EQ(steps.back().score, best.score);
  EXPECT_LT(steps.back().frame, best.FrameCount());

  // Its replay stays unseen all day, and until the last game begun that day can have come in.
  const std::string path = "/v1/games/" + std::to_string(leaderGame);
  // An hour in, the day's last second, midnight itself, and the last second of the grace. The
  // replay is still hidden at all four and appears one second after the last of them.
  for (const int64_t at : {day + 3600, day + 86399, day + 86400, day + 86400 + limits.challenge.graceSeconds - 1}) {
    routes.At(at);
    EXPECT_EQ(routes.Call("GET", path).status, 404) << at - day;
  }
  // A game begun just before midnight may still come in within the grace; then the day is shut.
  routes.At(day + 86400 - 60);
  const auto lateTicket = routes.Ticket(second, true), tooLateTicket = routes.Ticket(second, true);
  routes.At(day + 86400 + 60);
  EXPECT_EQ(json::parse(routes.Call("GET", "/v1/challenge").body)["day"], "2026-01-04");
  EXPECT_NE(routes.Ticket(second, true).second, seed);  // after midnight: the new day's
  // Sent two minutes after its ticket was issued, with midnight in between. The ticket decides the
  // day, so the game is on the old seed and counts for 2026-01-03.
  GameReplay late = BotReplay(seed, limits.challenge.settings, 7);
  const HttpResponse lateAnswer = routes.Submit(second, late, lateTicket.first);
  EXPECT_EQ(lateAnswer.status, 200) << lateAnswer.body;
  EXPECT_EQ(json::parse(lateAnswer.body)["challenge"]["day"], "2026-01-03");
  // The first second after the grace. The replay becomes visible at the same moment as submissions
  // close, so nobody can watch the leader's game and still send one for that day.
  routes.At(day + 86400 + limits.challenge.graceSeconds);
  const HttpResponse shown = routes.Call("GET", path);
  ASSERT_EQ(shown.status, 200) << shown.body;
  EXPECT_EQ(json::parse(shown.body)["replay"], Base64Encode(EncodeReplay(best)));
  EXPECT_EQ(json::parse(shown.body)["challenge"], "2026-01-03");
  GameReplay tooLate = BotReplay(seed, limits.challenge.settings, 8);
  const HttpResponse shut = routes.Submit(second, tooLate, tooLateTicket.first);
  EXPECT_EQ(shut.status, 422);
  EXPECT_NE(shut.body.find("expired"), std::string::npos) << shut.body;
  // The past day's board stays readable by its date; today's is a new one.
  const json past = json::parse(routes.Call("GET", "/v1/boards/challenge", {}, {}, {{"day", "2026-01-03"}}).body);
  // Second now has two games on that day, yet the board has two rows and not three: a player
  // appears once.
  EXPECT_EQ(past["top"].size(), 2u);
  EXPECT_TRUE(past["published"]);
  EXPECT_TRUE(json::parse(routes.Call("GET", "/v1/boards/challenge").body)["top"].empty());
  EXPECT_EQ(routes.Call("GET", "/v1/challenge/ghost").status, 404);
  // A date no calendar has, a word, and a real date that is still to come. These are bad requests,
  // unlike a past day, which is answered with its board.
  for (const char* bad : {"2026-02-30", "tomorrow", "2099-01-01"})
    EXPECT_EQ(routes.Call("GET", "/v1/boards/challenge", {}, {}, {{"day", bad}}).status, 400) << bad;
}

TEST_P(KeptGames, TheChallengesSecretIsGeneratedOnceIntoTheStore) {
  // Asked for once and reused: another call to Where() would give an empty store, and the secret
  // to be found again would be gone.
  const std::string where = Where();
  LeaderboardLimits limits;  // no secret set
  std::string seed;
  for (int i = 0; i < 2; ++i) {  // two processes over one store, one after the other
    // Built inside the loop, so the first leaderboard and its store are gone before the second
    // opens. The secret can then only come from what was stored.
    Routes routes(where, limits);
    routes.At(1767398400);
    const HttpResponse res = routes.Call("GET", "/v1/challenge");
    ASSERT_EQ(res.status, 200) << res.body;
    const std::string now = json::parse(res.body)["seed"];
    if (i) {
      EXPECT_EQ(now, seed);
    }
    seed = now;
  }
  std::string why;
  auto store = OpenLeaderboardStore(where, why);
  ASSERT_TRUE(store);
  // "another" is the candidate to use if no secret is stored yet. Getting 64 characters back
  // instead of those 7 shows that the leaderboard had already stored its own.
  auto kept = store->SettingOr("challenge_secret", "another");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 64u);  // 32 random bytes, not the candidate
  // Computing the seed from the stored secret ties the two together: it is the secret the route
  // used, and not just some value of the right length.
  EXPECT_EQ(std::to_string(ChallengeSeed(*kept, 1767398400)), seed);
}

// The kind becomes part of each test's name, so it must consist of letters, digits and
// underscores, as googletest demands.
INSTANTIATE_TEST_SUITE_P(Kinds, KeptGames, ::testing::Values(StoreCase{"sqlite"}, StoreCase{"postgresql"}),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
