/*
 * Answers the leaderboard's requests for players, submitted games and boards. A submitted game
 * passes through two stages: Submit() checks the token, ticket and cost, charges the play time and
 * queues a job; Finish() later plays it on a queue worker, stores it and sends the answer. Helpers
 * such as Bearer() and ReadLimited() fill in a refusal that the handler must return at once. Rate
 * limits are keyed by network or player, and over PostgreSQL they are shared between processes.
 * The top lists in cache_ are guarded by cacheMutex_ and dropped after a rename or a new score.
 */
#include "server/Leaderboard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "replay/ReplayVerifier.h"
#include "server/NetworkKey.h"
#include "server/PlayerNames.h"
#include "server/JsonAnswers.h"
#include "server/Secrets.h"

namespace {

using json = nlohmann::ordered_json;

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}


// The wait must come from the limiter that refused, as each one has its own rate.
HttpResponse TooMany(int retryAfter) {
  HttpResponse res = RefusalAnswer(429, "too many requests");
  res.headers.emplace_back("Retry-After", std::to_string(retryAfter));
  return res;
}

// The name a request body carries; nothing with the refusal when it is not one.
std::optional<PlayerName> NameIn(const HttpRequest& req, HttpResponse& refusal) {
  const json body = json::parse(req.body, nullptr, false);
  // The order matters: a body that does not parse is a discarded value, and reading a missing key
  // of a const object is undefined, so contains() goes before the lookup. A wrong shape is 400, a
  // name that is not allowed 422.
  if (body.is_discarded() || !body.is_object() || !body.contains("name") || !body["name"].is_string()) {
    refusal = RefusalAnswer(400, "the body must be {\"name\": \"...\"}");
    return std::nullopt;
  }
  std::string why;
  auto name = CheckPlayerName(body["name"].get<std::string>(), why);
  if (!name) refusal = RefusalAnswer(422, why);
  return name;
}

// Gives the top, around and me entries one shape; a game id of 0 goes out as null.
json Row(const BoardRow& r) {
  return {{"rank", r.rank}, {"id", r.playerId}, {"name", r.name}, {"score", r.score},
          {"game", r.gameId ? json(r.gameId) : json(nullptr)}};
}

// A missing parameter returns nothing and leaves bad alone, so the caller's default applies. A
// malformed one also returns nothing but sets bad, which must therefore be tested before the
// defaults are trusted. bad is never cleared here, so one flag serves several calls. With a range
// of 0 to 10, "10" gives 10, while "11", "1x" and "" set bad.
std::optional<int64_t> IntQuery(const HttpRequest& req, const char* name, int64_t lo, int64_t hi, bool& bad) {
  auto text = req.query ? req.query(name) : std::nullopt;
  if (!text) return std::nullopt;
  int64_t v = 0;
  const char* end = text->data() + text->size();
  auto parsed = std::from_chars(text->data(), end, v);
  if (parsed.ec != std::errc() || parsed.ptr != end || v < lo || v > hi) {
    bad = true;
    return std::nullopt;
  }
  return v;
}

}  // namespace

bool Leaderboard::CheckName(const std::string& name, std::string& why) { return CheckPlayerName(name, why).has_value(); }

int64_t Leaderboard::DayStart(int64_t now) { return BoardDayStart(now); }

int64_t Leaderboard::WeekStart(int64_t now) { return BoardWeekStart(now); }

// The limiters for requests count per minute, so hourly limits are divided by 60: 30 players an
// hour become 0.5 a minute. Play time is counted in seconds, so 2 game hours become 7200. With no
// worker count set there is one worker per hardware thread, and at least one, because
// hardware_concurrency() may return 0.
Leaderboard::Leaderboard(std::unique_ptr<LeaderboardStore> store, LeaderboardLimits limits, LogSink log, Verify verify)
    : store_(std::move(store)),
      limits_(limits),
      log_(std::move(log)),
      verify_(std::move(verify)),
      creates_(limits.createsPerHourPerAddress / 60.0, limits.createBurst),
      submitsByPlayer_(limits.submitsPerMinutePerPlayer, limits.submitBurst),
      submitsByAddress_(limits.submitsPerMinutePerAddress, limits.submitAddressBurst),
      reads_(limits.readsPerMinutePerAddress, limits.readBurst),
      tokenChecks_(limits.tokenChecksPerMinutePerAddress, limits.tokenCheckBurst),
      tickets_(limits.ticketsPerHourPerPlayer / 60.0, limits.ticketBurst),
      playerTime_(limits.gameHoursPerHourPerPlayer * 3600, limits.gameHoursBurstPerPlayer * 3600),
      networkTime_(limits.gameHoursPerHourPerNetwork * 3600, limits.gameHoursBurstPerNetwork * 3600),
      queue_(limits.verifyQueue,
             limits.verifyWorkers > 0 ? limits.verifyWorkers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))) {
  // Over a shared database every process counts against the same buckets.
  if (auto* shared = dynamic_cast<SqlLeaderboardStore*>(store_.get()); shared && std::string(store_->Kind()) == "postgresql") {
    // Each limiter needs a name of its own: the same network key is used for creations,
    // submissions, reads and token checks, and under one name they would drain each other.
    creates_.Share(shared, "creates");
    submitsByPlayer_.Share(shared, "submits-player");
    submitsByAddress_.Share(shared, "submits-address");
    reads_.Share(shared, "reads");
    tokenChecks_.Share(shared, "token-checks");
    tickets_.Share(shared, "tickets");
    playerTime_.Share(shared, "game-time-player");
    networkTime_.Share(shared, "game-time-network");
  }
  // A check handed in by the caller is kept; only an empty one is replaced.
  if (!verify_) {
    // Plays through the rules alone, sharing nothing: the queue's workers verify at once.
    verify_ = [](const GameReplay& replay, int64_t& frames, std::string& why) {
      const ReplayVerdict verdict = VerifyReplay(replay);
      frames = static_cast<int64_t>(verdict.frames);
      why = verdict.why;
      return verdict.ok;
    };
  }
  // Done before this object has any routes, so older players have their keys before a new player
  // can ask it for the same name.
  AddNameKeys();
}

// Queued jobs hold a pointer to this object, so the queue is stopped before any member is
// destroyed.
Leaderboard::~Leaderboard() { Stop(); }

// Players from before names had keys get theirs, the oldest first; a later one whose name reads
// as an earlier one's keeps it but holds no key (a key of its id, which no name has).
void Leaderboard::AddNameKeys() {
  int keyed = 0, shared = 0;
  for (;;) {
    // Works in batches of 500. A player given a key is no longer in the next batch, so the loop
    // ends when none are left or the store fails.
    auto players = store_->PlayersWithoutNameKey(500);
    if (!players || players->empty()) break;
    for (const PlayerRow& p : *players) {
      std::string why;
      auto name = CheckPlayerName(p.name, why);
      if (name && store_->SetNameKey(p.id, name->key) == LeaderboardStore::Added::Ok) {
        ++keyed;
        continue;
      }
      ++shared;
      // Giving up here keeps the loop finite: a player left without any key would come back in
      // every following batch.
      if (store_->SetNameKey(p.id, "\x01" + std::to_string(p.id)) != LeaderboardStore::Added::Ok) return;
    }
  }
  if (log_ && keyed + shared > 0)
    log_(fmt::format("leaderboard: {} names given their key, {} kept without one (taken or not allowed now)", keyed,
                     shared));
}

void Leaderboard::Stop() { queue_.Stop(); }

// Each route gives its path, methods, largest body in bytes and either a direct or an answer-later
// handler. With workers the route is wrapped by Offload(); without, it is added as it stands. The
// handlers hold this, so the leaderboard must outlive the router.
void Leaderboard::AddRoutes(Router& router, StoreWorkers* workers) {
  auto add = [&router, workers](Route route) { router.Add(workers ? workers->Offload(std::move(route)) : std::move(route)); };
  add({"/v1/players", {"POST"}, 1024, [this](const HttpRequest& r) { return CreatePlayer(r); }, nullptr});
  add({"/v1/me", {"GET"}, 0, [this](const HttpRequest& r) { return Me(r); }, nullptr});
  add({"/v1/me/name", {"PUT"}, 1024, [this](const HttpRequest& r) { return RenamePlayer(r); }, nullptr});
  add({"/v1/games", {"POST"}, 1024, [this](const HttpRequest& r) { return IssueTicket(r); }, nullptr});
  // Base64 of the largest replay, and the JSON around it.
  const std::size_t submitBytes = (limits_.maxReplayBytes + 2) / 3 * 4 + 256;
  // The one route that answers later, so no request thread waits while a game is played. For a
  // replay limit of 100 bytes the body may have 34 * 4 + 256 = 392.
  add({"/v1/scores", {"POST"}, submitBytes, nullptr,
       [this](HttpRequest r, std::function<void(HttpResponse)> a) { Submit(std::move(r), std::move(a)); }});
  for (const char* board : {"all", "week", "day"}) {
    // The handler runs long after this loop, so it captures its own copy of the name.
    const std::string name = board;
    add({"/v1/boards/" + name, {"GET"}, 0, [this, name](const HttpRequest& r) { return Board(r, name); }, nullptr});
  }
  add({"/v1/games/*", {"GET"}, 0, [this](const HttpRequest& r) { return Game(r); }, nullptr});
  add({"/v1/challenge", {"GET"}, 0, [this](const HttpRequest& r) { return Challenge(r); }, nullptr});
  add({"/v1/boards/challenge", {"GET"}, 0, [this](const HttpRequest& r) { return ChallengeBoard(r); }, nullptr});
  add({"/v1/challenge/ghost", {"GET"}, 0, [this](const HttpRequest& r) { return Ghost(r); }, nullptr});
}

bool Leaderboard::Ready(std::string& why) {
  const int version = store_->SchemaVersion();
  if (version < 0) {
    why = "the store does not answer: " + LeaderboardStore::LastFailure();
    return false;
  }
  // Only the exact version of the newest migration will do: a store that is behind and one that is
  // ahead are both reported as not ready.
  if (version != SqlLeaderboardStore::Migrations().back().version) {
    why = "the store's schema is version " + std::to_string(version);
    return false;
  }
  return true;
}

// To be called straight after the store call that failed, because the reason is read from
// LastFailure() only here. The reason goes to the log, not into the answer.
HttpResponse Leaderboard::Unavailable(const std::string& what) {
  trouble_.Note(log_, what, LeaderboardStore::LastFailure());
  return StoreUnavailable();
}

// Returns the player, or nothing with refusal filled in: 401 for a missing, malformed or unknown
// token, 429 when the network has checked too many, 503 when the store failed. A malformed header
// is refused before it is counted, since it costs no lookup.
std::optional<PlayerRow> Leaderboard::Bearer(const HttpRequest& req, HttpResponse& refusal) {
  auto header = req.header ? req.header("Authorization") : std::nullopt;
  constexpr std::string_view kScheme = "bearer ";
  // The scheme's name is case-insensitive.
  auto isScheme = [&kScheme](const std::string& h) {
    for (std::size_t i = 0; i < kScheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(h[i])) != kScheme[i]) return false;
    return true;
  };
  // The length is tested first because isScheme() reads the first 7 characters without looking at
  // the size. A valid header has exactly 7 + 64 = 71.
  if (!header || header->size() != kScheme.size() + 64 || !isScheme(*header)) {
    refusal = RefusalAnswer(401, "a player token is needed (Authorization: Bearer ...)");
    refusal.headers.emplace_back("WWW-Authenticate", "Bearer");
    return std::nullopt;
  }
  // Counted before the lookup, whether the token is good or not: guessing costs as much as using.
  if (!tokenChecks_.Allow(NetworkKey(req.remoteAddress))) {
    refusal = TooMany(tokenChecks_.RetryAfterSeconds());
    return std::nullopt;
  }
  // Only the hash is stored: a copy of the database signs nobody in.
  auto player = store_->PlayerByTokenHash(Sha256Hex(header->substr(kScheme.size())));
  if (!player && LeaderboardStore::LastCallFailed()) {
    refusal = Unavailable("looking up a player token");  // not the player's fault: keep the token
  } else if (!player) {
    refusal = RefusalAnswer(401, "unknown player token");
    refusal.headers.emplace_back("WWW-Authenticate", "Bearer error=\"invalid_token\"");
  }
  return player;
}

// True means refused: the caller must return refusal. Note that this is the opposite of what
// Allow() returns.
bool Leaderboard::ReadLimited(const HttpRequest& req, HttpResponse& refusal) {
  if (reads_.Allow(NetworkKey(req.remoteAddress))) return false;
  refusal = TooMany(reads_.RetryAfterSeconds());
  return true;
}

HttpResponse Leaderboard::CreatePlayer(const HttpRequest& req) {
  HttpResponse refusal;
  auto name = NameIn(req, refusal);
  if (!name) return refusal;
  // Counted after the name check, so a mistyped name does not use up one of the network's few
  // creations; a taken name does, as it needs the store to find out.
  if (!creates_.Allow(NetworkKey(req.remoteAddress))) return TooMany(creates_.RetryAfterSeconds());
  // The token leaves the server only in this answer, and the store gets its hash, so a lost token
  // cannot be shown again. Its 64 digits are the length Bearer() insists on.
  const std::string token = RandomHex(32);
  if (token.size() != 64) return RefusalAnswer(500, "no randomness for a token");
  int64_t id = 0;
  // Nothing looks the name up beforehand: of two requests for one name at the same time, the
  // store's answer decides which gets it.
  switch (store_->CreateNamedPlayer(name->shown, name->key, Sha256Hex(token), UnixNow(), id)) {
    case LeaderboardStore::Added::Duplicate: return RefusalAnswer(409, "the name is taken");
    case LeaderboardStore::Added::Failed: return Unavailable("creating a player");
    case LeaderboardStore::Added::Ok: break;
  }
  if (log_) log_(fmt::format("leaderboard: player {} created from {}", id, req.remoteAddress));
  return JsonAnswer(201, {{"code", 0}, {"id", id}, {"name", name->shown}, {"token", token}});
}

HttpResponse Leaderboard::Me(const HttpRequest& req) {
  HttpResponse refusal;
  if (ReadLimited(req, refusal)) return refusal;
  auto player = Bearer(req, refusal);
  if (!player) return refusal;
  return JsonAnswer(200, {{"code", 0}, {"id", player->id}, {"name", player->name}});
}

HttpResponse Leaderboard::RenamePlayer(const HttpRequest& req) {
  HttpResponse refusal;
  auto player = Bearer(req, refusal);
  if (!player) return refusal;
  auto name = NameIn(req, refusal);
  if (!name) return refusal;
  // Renames borrow the submission limiter under a key of their own: player 7 has "rename:7" beside
  // "7", so renaming does not eat into the games they may send.
  if (!submitsByPlayer_.Allow("rename:" + std::to_string(player->id))) return TooMany(submitsByPlayer_.RetryAfterSeconds());
  switch (store_->RenameNamed(player->id, name->shown, name->key)) {
    case LeaderboardStore::Added::Duplicate: return RefusalAnswer(409, "the name is taken");
    case LeaderboardStore::Added::Failed: return Unavailable("renaming a player");
    case LeaderboardStore::Added::Ok: break;
  }
  {
    // Cleared only after the store has the new name. Earlier, a board read in between could put
    // the old one back for up to a second.
    std::lock_guard lock(cacheMutex_);
    cache_.clear();  // the boards this process keeps show the new name at once
  }
  return JsonAnswer(200, {{"code", 0}, {"id", player->id}, {"name", name->shown}});
}

// Checks run from cheap to dear: token, rate limits, body, ticket, cost, and last the play-time
// budgets and the queue. Every early exit must call answer before returning, as the client hears
// nothing otherwise.
void Leaderboard::Submit(HttpRequest req, std::function<void(HttpResponse)> answer) {
  HttpResponse refusal;
  auto player = Bearer(req, refusal);
  if (!player) return answer(refusal);
  const std::string network = NetworkKey(req.remoteAddress);
  if (!submitsByAddress_.Allow(network)) return answer(TooMany(submitsByAddress_.RetryAfterSeconds()));
  if (!submitsByPlayer_.Allow(std::to_string(player->id))) return answer(TooMany(submitsByPlayer_.RetryAfterSeconds()));
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("replay") || !body["replay"].is_string())
    return answer(RefusalAnswer(400, "the body must be {\"replay\": \"<Base64>\", \"ticket\": \"...\"}"));
  // Logs and answers a refused game. It refers to answer, so it must not be used once that has
  // moved into the job.
  const auto refused = [&](int status, const std::string& why) {
    if (log_) log_(fmt::format("leaderboard: refused a replay of player {} from {}: {}", player->id, req.remoteAddress, why));
    answer(RefusalAnswer(status, why));
  };
  // A game of a build from before tickets: it can never be ranked, and the player should know.
  if (!body.contains("ticket") || !body["ticket"].is_string())
    return refused(422, "a game needs a ticket (POST /v1/games before it starts): update the game to send its scores");
  const std::string ticket = body["ticket"].get<std::string>();
  auto bytes = Base64Decode(body["replay"].get<std::string>());
  std::string why;
  std::optional<GameReplay> replay;
  ReplayLimits limits;
  // Decoding is held to the same limit from which the route's body size was worked out.
  limits.maxBytes = limits_.maxReplayBytes;
  if (!bytes) why = "the replay is not Base64";
  else replay = DecodeReplay(*bytes, limits, why);
  if (!replay) return refused(422, why);
  std::optional<int64_t> challengeDay;  // the ticket's, when it was for a daily challenge
  // CheckTicket() returns nothing for a good ticket, otherwise a status and a text. With 503 the
  // text names what was being read, so it goes through Unavailable(), which logs the store's
  // reason. Spending the ticket is left to Finish().
  if (auto no = CheckTicket(ticket, player->id, *replay, challengeDay))
    return no->first == 503 ? answer(Unavailable(no->second)) : refused(no->first, no->second);
  if (challengeDay && !CheckChallengeGame(*replay, *challengeDay, why)) return refused(422, why);
  // Before anything is played: what it would cost to play it.
  if (!CheckReplayCost(*replay, limits_.cost, why)) return refused(422, why);
  // The charge is the game's own length: one of 600 seconds takes 600 from the player's budget and
  // 600 from the network's. Once the game is queued the time stays spent, even if the replay is
  // then refused.
  const double seconds = replay->Seconds();
  const std::vector<std::string> budgets = {"player:" + std::to_string(player->id), "network:" + network};
  if (!playerTime_.Take({budgets[0]}, seconds))
    return answer(TooMany(playerTime_.RetryAfterSeconds(seconds)));
  // The player has already paid by now, so a refusal by the network gives that back.
  if (!networkTime_.Take({budgets[1]}, seconds)) {
    playerTime_.Give({budgets[0]}, seconds);
    return answer(TooMany(networkTime_.RetryAfterSeconds(seconds)));
  }

  // Shared because two callbacks hold it, the one that plays the game and the one that answers on
  // stopping. The replay and answer are moved in, so from here on only job->answer can be used.
  auto job = std::make_shared<Submission>(Submission{std::move(*replay), player->id, Sha256Hex(*bytes), ticket,
                                                     req.remoteAddress, std::move(answer),
                                                     body["replay"].get<std::string>(), challengeDay});
  const bool queued = queue_.Push(network, player->id, {[this, job] { Finish(*job); },
                                               [job] { job->answer(RefusalAnswer(503, "the server is stopping")); }});
  if (queued) return;
  // A game the queue did not take is never played, so both budgets get their seconds back.
  playerTime_.Give({budgets[0]}, seconds);
  networkTime_.Give({budgets[1]}, seconds);
  HttpResponse busy =
      RefusalAnswer(503, queue_.stopping() ? "the server is stopping" : "too many games waiting to be verified");
  busy.headers.emplace_back("Retry-After", "5");
  job->answer(busy);
}

// Runs on a queue worker and ends every path with one call of job.answer.
void Leaderboard::Finish(Submission& job) {
  int64_t frames = 0;
  std::string why;
  bool ok = false;
  try {
    // An exception leaves ok false, so the game is refused with the exception's text and the
    // worker carries on with the next one.
    ok = verify_(job.replay, frames, why);
  } catch (const std::exception& e) {
    why = std::string("the replay could not be played: ") + e.what();
  }
  if (!ok) {
    // A refused replay spends its ticket too: one seed, one try. Should the store fail here, the
    // ticket stays open, which costs nothing but another verification.
    if (store_->UseTicket(job.ticket, job.playerId, UnixNow()) == LeaderboardStore::Added::Failed && log_)
      log_(fmt::format("leaderboard: a refused replay's ticket of player {} could not be spent", job.playerId));
    if (log_)
      log_(fmt::format("leaderboard: refused a replay of player {} from {}: {}", job.playerId, job.address, why));
    return job.answer(RefusalAnswer(422, why));
  }
  // Taken once, so the stored time and the day and week starts below agree even when midnight
  // passes in between.
  const int64_t now = Now();
  KeptGame kept{std::move(job.wire), job.challengeDay, {}};
  if (job.challengeDay) {
    // What a racer sees of this game: its score through time, not its moves.
    json steps = json::array();
    // Each step becomes a pair: a score of 300 at frame 120 is stored as [120,300]. Ghost() sends
    // the list on as it is.
    for (const ScoreStep& step : ReplayScoreSteps(job.replay)) steps.push_back({step.frame, step.score});
    kept.ghost = steps.dump();
  }
  int64_t gameId = 0;
  // The ticket goes in together with the game. Two submissions with one ticket can both pass the
  // earlier checks while they wait in the queue; the second is stopped here as a duplicate.
  switch (store_->AddGame({job.playerId, job.replay.score, frames, now, job.hash, job.ticket}, kept, gameId)) {
    case LeaderboardStore::Added::Duplicate: return job.answer(RefusalAnswer(409, "this ticket's game was already submitted"));
    case LeaderboardStore::Added::Failed: return job.answer(Unavailable("storing a verified score"));
    case LeaderboardStore::Added::Ok: break;
  }
  {
    std::lock_guard lock(cacheMutex_);
    cache_.clear();  // this process shows the new score at once
  }
  json ranks = json::object();
  json challenge = nullptr;
  if (job.challengeDay) {
    // On the challenge's board only.
    for (const char* board : {"day", "week", "all"}) ranks[board] = nullptr;
    // The score is already stored, so a rank that cannot be read goes out as null. An error here
    // would make the player think the game was lost.
    auto row = store_->ChallengeRankOf(*job.challengeDay, job.playerId);
    challenge = {{"day", ChallengeDayName(*job.challengeDay)}, {"rank", row ? json(row->rank) : json(nullptr)}};
  } else {
    // Each board is the same ranking from a different start; 0 takes in every game.
    for (const auto& [board, since] : {std::pair<const char*, int64_t>{"day", DayStart(now)}, {"week", WeekStart(now)}, {"all", 0}}) {
      auto row = store_->RankOf(since, job.playerId);
      ranks[board] = row ? json(row->rank) : json(nullptr);
    }
  }
  if (log_)
    log_(fmt::format("leaderboard: player {} scored {} ({} frames){}", job.playerId, job.replay.score, frames,
                     job.challengeDay ? " in the challenge of " + ChallengeDayName(*job.challengeDay) : std::string()));
  job.answer(JsonAnswer(200, {{"code", 0},
                        {"score", job.replay.score},
                        {"frames", frames},
                        {"game", gameId},
                        {"ranks", ranks},
                        {"challenge", challenge}}));
}

// Serves a board's first rows from a copy at most a second old, so many readers cost one store
// read. Nothing means the store failed, and a failure is not cached.
std::optional<std::vector<BoardRow>> Leaderboard::Top(const std::string& board, int64_t since, int64_t top) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(board);
    // A longer list answers a shorter request: 50 cached rows serve a top of 10, cut to size
    // below, while a top of 100 reads the store again. Comparing since drops yesterday's list once
    // the day changes.
    if (it != cache_.end() && it->second.since == since && it->second.top >= top &&
        now - it->second.at < std::chrono::seconds(1)) {
      std::vector<BoardRow> rows = it->second.rows;
      if (static_cast<int64_t>(rows.size()) > top) rows.resize(static_cast<std::size_t>(top));
      return rows;
    }
  }
  // Read without the lock, so a slow store does not hold up requests that the cache can answer.
  // Several may read at once; the last to finish is kept.
  auto rows = store_->Range(since, 0, static_cast<int>(top));
  if (rows) {
    std::lock_guard lock(cacheMutex_);
    // now was taken before the read, so the second counts from then and a slow read does not make
    // rows seem fresher than they are.
    cache_[board] = CachedTop{since, top, now, *rows};
  }
  return rows;
}

HttpResponse Leaderboard::Board(const HttpRequest& req, const std::string& board) {
  HttpResponse refusal;
  if (ReadLimited(req, refusal)) return refusal;
  bool bad = false;
  const int64_t top = IntQuery(req, "top", 1, 100, bad).value_or(10);
  const auto around = IntQuery(req, "around", 1, INT64_MAX, bad);
  const int64_t radius = IntQuery(req, "radius", 0, 10, bad).value_or(2);
  // One test covers all three parameters, and it comes before the token check, so a malformed
  // request does not use up the network's allowance for those.
  if (bad) return RefusalAnswer(400, "top is 1 to 100, around a player id, radius 0 to 10");
  std::optional<PlayerRow> me;
  if (req.header && req.header("Authorization")) {
    me = Bearer(req, refusal);
    if (!me) return refusal;
  }
  const int64_t now = UnixNow();
  // The start is worked out on each request, so the day and week boards begin anew without any
  // clean-up.
  const int64_t since = board == "day" ? DayStart(now) : board == "week" ? WeekStart(now) : 0;
  auto rows = Top(board, since, top);
  if (!rows) return Unavailable("reading a board");
  json body = {{"code", 0}, {"board", board}, {"since", since}, {"top", json::array()}};
  for (const BoardRow& r : *rows) body["top"].push_back(Row(r));
  if (around) {
    body["around"] = json::array();
    // Asked of the store directly, as is the rank for "me" below, so these rows can be a little
    // newer than the cached top list.
    auto near = store_->Around(since, *around, static_cast<int>(radius));
    if (!near) return Unavailable("reading a rank");
    for (const BoardRow& r : *near) body["around"].push_back(Row(r));
  }
  if (me) {
    auto row = store_->RankOf(since, me->id);
    // No row without a failure means the player has no score in this period, which is answered
    // with nulls rather than an error.
    if (!row && LeaderboardStore::LastCallFailed()) return Unavailable("reading a rank");
    body["me"] = row ? Row(*row)
                     : json{{"rank", nullptr}, {"id", me->id}, {"name", me->name}, {"score", nullptr}, {"game", nullptr}};
  }
  return JsonAnswer(200, body);
}
