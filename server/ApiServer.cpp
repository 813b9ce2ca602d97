/*
 * Turns a JSON config file into checked options, then wires the log, the store, its workers, the
 * leaderboard and the HTTP server into one object that is constructed, bound, run and stopped, in
 * that order. The constructor cannot return a reason, so what goes wrong there is kept in
 * storeError_ and logError_ until Bind reports it. Run blocks its caller while other threads
 * serve; Stop wakes it. The two meet over stopRequested_ and inRun_, both guarded by mutex_ and
 * announced through changed_.
 */
#include "server/ApiServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

constexpr const char* kPath = "/stackwell";

// How many single-character edits turn `a` into `b` (a mistyped setting's likely meaning).
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the edit table is enough: after round i, row[j] is the cost of turning the first i
  // characters of `a` into the first j of `b`. Swapped letters cost two, so "prot" is 2 away from
  // "port".
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left of the cell being filled; it has to be carried along because
    // the row is overwritten in place.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      // The cheapest of dropping a character of `a`, adding one of `b`, or replacing one by the
      // other, which is free when they already match.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Every member a config file may have.
const char* const kSettings[] = {
    "host", "port", "rate_prompt", "threads", "request_timeout_ms", "keep_alive_timeout_ms", "max_connections",
    "per_ip_connections", "connection_memory_bytes", "database", "cors_origin", "rate_limits", "verify_queue",
    "trusted_proxies", "log_file", "log_json", "db_connections", "db_timeout_ms", "db_connect_timeout_ms",
    "db_pool_wait_ms", "store_threads", "verify_workers", "challenge_secret",
};

// Stops at the first name that is not in kSettings, so one mistake is reported at a time.
bool KnownSettings(const nlohmann::json& config, std::string& why) {
  for (const auto& [name, value] : config.items()) {
    if (std::find(std::begin(kSettings), std::end(kSettings), name) != std::end(kSettings)) continue;
    const char* nearest = nullptr;
    // The comparison is strict, so only 1 or 2 edits earn a suggestion, and on a tie the earlier
    // entry of kSettings stays. "prot" is 3 away from "host" but 2 from "port", so "port" is
    // offered.
    std::size_t best = 3;  // a suggestion only for a close spelling
    for (const char* known : kSettings)
      if (const std::size_t d = EditDistance(name, known); d < best) best = d, nearest = known;
    why = "unknown setting \"" + name + "\"" + (nearest ? std::string(" (did you mean \"") + nearest + "\"?)" : std::string());
    return false;
  }
  return true;
}

// An absent member counts as success and leaves `out` as it was, which is how defaults survive.
// `hi` must not be negative, as it is also compared as an unsigned number.
bool ReadInt(const nlohmann::json& object, const char* name, int lo, int hi, int& out, std::string& why) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  // Large unsigned values are caught before the signed reads: 18446744073709551615 would come out
  // of get<int64_t>() as -1. A number written as 8.0 is refused too, since it parses as floating
  // point.
  if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(hi)) ||
      it->get<int64_t>() < lo || it->get<int64_t>() > hi) {
    why = fmt::format("\"{}\" must be an integer from {} to {}", name, lo, hi);
    return false;
  }
  out = static_cast<int>(it->get<int64_t>());
  return true;
}

}  // namespace

// Reports the first range that is broken. Bind runs this whatever the source of the options, so it
// also covers values set in code and fields with no config name, such as readTimeoutMs and the
// header limits.
bool CheckServerOptions(const ServerOptions& o, std::string& why) {
  if (o.host.empty()) why = "the host is empty";
  else if (o.port < 0 || o.port > 65535) why = "the port must be from 0 to 65535";
  else if (o.threads < 1 || o.threads > 256) why = "threads must be from 1 to 256";
  else if (o.readTimeoutMs < 1 || o.keepAliveTimeoutMs < 1 || o.requestTimeoutMs < 1) why = "timeouts must be positive";
  else if (o.maxConnections < 1 || o.maxConnections > 1000000) why = "max_connections must be from 1 to 1000000";
  else if (o.perIpConnections < 0 || o.perIpConnections > 1000000) why = "per_ip_connections must be from 0 to 1000000";
  else if (o.maxHeaderLines < 1 || o.maxHeaderBytes < 256) why = "the header limits are too small";
  else if (o.connectionMemoryBytes < 4096 || o.connectionMemoryBytes > (1 << 20)) why = "connection_memory_bytes must be from 4096 to 1048576";
  else return true;
  return false;
}

// Each member is checked by hand for type and range, and the reason starts with the path.
// `options` is written only at the very end, so a failed load leaves the caller's values
// untouched.
bool LoadServerConfig(const std::string& path, ServerOptions& options, std::string& why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions turned off, a syntax error yields a discarded value, tested on the next line.
  const nlohmann::json config = nlohmann::json::parse(text.str(), nullptr, false);
  if (config.is_discarded() || !config.is_object()) {
    why = path + " is not a JSON object";
    return false;
  }
  // Names are checked before values, so a misspelt setting is an error instead of being ignored
  // while its default stays in force.
  if (!KnownSettings(config, why)) {
    why = path + ": " + why;
    return false;
  }
  // Work goes on in a copy that starts from the caller's values; members the file leaves out keep
  // them.
  ServerOptions read = options;
  if (auto it = config.find("host"); it != config.end()) {
    if (!it->is_string() || it->get<std::string>().empty()) {
      why = path + ": \"host\" must be a non-empty string";
      return false;
    }
    read.host = it->get<std::string>();
  }
  if (auto it = config.find("database"); it != config.end()) {
    if (!it->is_string()) {
      why = path + ": \"database\" must be a string (an SQLite file or a PostgreSQL connection string)";
      return false;
    }
    read.database = it->get<std::string>();
  }
  if (auto it = config.find("cors_origin"); it != config.end()) {
    if (!it->is_string()) {
      why = path + ": \"cors_origin\" must be a string (\"*\", an origin, or empty for none)";
      return false;
    }
    read.corsOrigin = it->get<std::string>();
  }
  if (auto it = config.find("rate_limits"); it != config.end()) {
    if (!it->is_boolean()) {
      why = path + ": \"rate_limits\" must be true or false";
      return false;
    }
    // True changes nothing; false sets the eight limits below to zero.
    if (!it->get<bool>()) {
      // For load tests on loopback only: every client there is one address.
      LeaderboardLimits& l = read.leaderboard;
      l.createsPerHourPerAddress = l.submitsPerMinutePerPlayer = l.submitsPerMinutePerAddress = l.readsPerMinutePerAddress = 0;
      l.tokenChecksPerMinutePerAddress = l.ticketsPerHourPerPlayer = 0;
      l.gameHoursPerHourPerPlayer = l.gameHoursPerHourPerNetwork = 0;
    }
  }
  if (auto it = config.find("challenge_secret"); it != config.end()) {
    // The daily seeds follow from it: guessable is as good as none.
    if (!it->is_string() || it->get<std::string>().size() < 16) {
      why = path + ": \"challenge_secret\" must be a string of at least 16 characters";
      return false;
    }
    read.leaderboard.challengeSecret = it->get<std::string>();
  }
  if (auto it = config.find("verify_queue"); it != config.end()) {
    // The parser stores non-negative integers as unsigned, so this type test alone already refuses
    // -1 as well as 1.5.
    if (!it->is_number_unsigned() || it->get<uint64_t>() < 1 || it->get<uint64_t>() > 100000) {
      why = path + ": \"verify_queue\" must be an integer from 1 to 100000";
      return false;
    }
    read.leaderboard.verifyQueue = it->get<std::size_t>();
  }
  if (auto it = config.find("verify_workers"); it != config.end()) {
    if (!it->is_number_unsigned() || it->get<uint64_t>() > 256) {
      why = path + ": \"verify_workers\" must be an integer from 0 (one per core) to 256";
      return false;
    }
    read.leaderboard.verifyWorkers = it->get<int>();
  }
  if (auto it = config.find("rate_prompt"); it != config.end()) {
    if (!it->is_boolean()) {
      why = path + ": \"rate_prompt\" must be true or false";
      return false;
    }
    read.ratePrompt = it->get<bool>();
  }
  if (auto it = config.find("trusted_proxies"); it != config.end()) {
    std::vector<std::string> blocks;
    bool ok = it->is_array();
    // When the member is not an array, the loop runs over an empty one and `ok` stays false, so
    // both mistakes end in the same message below.
    for (const auto& e : ok ? *it : nlohmann::json::array()) {
      if (!e.is_string()) ok = false;
      else blocks.push_back(e.get<std::string>());
    }
    // Parsed here only to find a bad block while the file can still be named. The strings
    // themselves are kept, and the ApiServer constructor parses them again.
    TrustedProxies check;
    std::string bad;
    if (!ok || !check.Parse(blocks, bad)) {
      why = path + ": \"trusted_proxies\" must be a list of addresses or CIDR blocks" + (bad.empty() ? "" : ": " + bad);
      return false;
    }
    read.trustedProxies = blocks;
  }
  if (auto it = config.find("log_file"); it != config.end()) {
    if (!it->is_string()) {
      why = path + ": \"log_file\" must be a string (a file, or empty for stderr)";
      return false;
    }
    read.logFile = it->get<std::string>();
  }
  if (auto it = config.find("log_json"); it != config.end()) {
    if (!it->is_boolean()) {
      why = path + ": \"log_json\" must be true or false";
      return false;
    }
    read.jsonLog = it->get<bool>();
  }
  std::string bad;
  // The chain stops at the first member that fails, so `bad` holds that one's reason. Some of
  // these ranges are repeated in CheckServerOptions; change both together.
  if (!ReadInt(config, "db_connections", 1, 256, read.store.connections, bad) ||
      !ReadInt(config, "db_timeout_ms", 50, 600000, read.store.statementMs, bad) ||
      !ReadInt(config, "db_connect_timeout_ms", 50, 600000, read.store.connectMs, bad) ||
      !ReadInt(config, "db_pool_wait_ms", 1, 600000, read.store.poolWaitMs, bad) ||
      !ReadInt(config, "store_threads", 1, 256, read.storeThreads, bad) ||
      !ReadInt(config, "port", 0, 65535, read.port, bad) || !ReadInt(config, "threads", 1, 256, read.threads, bad) ||
      !ReadInt(config, "request_timeout_ms", 1, 3600000, read.requestTimeoutMs, bad) ||
      !ReadInt(config, "keep_alive_timeout_ms", 1, 3600000, read.keepAliveTimeoutMs, bad) ||
      !ReadInt(config, "max_connections", 1, 1000000, read.maxConnections, bad) ||
      !ReadInt(config, "per_ip_connections", 0, 1000000, read.perIpConnections, bad) ||
      !ReadInt(config, "connection_memory_bytes", 4096, 1 << 20, read.connectionMemoryBytes, bad)) {
    why = path + ": " + bad;
    return false;
  }
  options = read;
  return true;
}

// AnswerBody(true) gives {"code":0,"data":true}.
std::string ApiServer::AnswerBody(bool ratePrompt) {
  nlohmann::ordered_json body;
  body["code"] = 0;
  body["data"] = ratePrompt;
  return body.dump();
}

// The fixed answers are built once and captured by value, so these handlers need nothing from
// `options` later. The readiness route keeps the raw `leaderboard` pointer, which must therefore
// outlive the returned router.
Router ApiServer::Routes(const ServerOptions& options, Leaderboard* leaderboard, StoreWorkers* workers) {
  Router router(options.maxBodyBytes);
  HttpResponse answer;
  answer.body = AnswerBody(options.ratePrompt);
  answer.headers.emplace_back("Cache-Control", "no-store");
  router.Add({kPath, {"GET"}, options.maxBodyBytes, [answer](const HttpRequest&) { return answer; }, nullptr});
  HttpResponse alive;
  alive.body = R"({"code":0,"status":"alive"})";
  alive.headers.emplace_back("Cache-Control", "no-store");
  // The body limit of 0 makes HttpServer answer 413 to a request that declares a body here.
  router.Add({"/healthz", {"GET"}, 0, [alive](const HttpRequest&) { return alive; }, nullptr});
  // Without a leaderboard there is no store to ask, and the server counts as ready.
  Route ready{"/readyz", {"GET"}, 0, [leaderboard](const HttpRequest&) {
                std::string why;
                if (leaderboard && !leaderboard->Ready(why)) return StoreUnavailable(why);
                HttpResponse res;
                res.body = R"({"code":0,"status":"ready"})";
                res.headers.emplace_back("Cache-Control", "no-store");
                return res;
              }, nullptr};
  // The readiness check asks the store and may wait for it, so it goes to the workers when there
  // are any. Only one branch of the choice runs, so the route is moved once.
  router.Add(workers && leaderboard ? workers->Offload(std::move(ready)) : std::move(ready));
  if (leaderboard) leaderboard->AddRoutes(router, workers);
  return router;
}

// Failures are recorded, not thrown, so the object always gets as far as having an http_ and a
// callable sink_.
ApiServer::ApiServer(ServerOptions options, LogSink accessLog) : options_(std::move(options)) {
  HttpLimits limits;
  limits.threads = options_.threads;
  limits.readTimeoutMs = options_.readTimeoutMs;
  limits.keepAliveTimeoutMs = options_.keepAliveTimeoutMs;
  limits.requestTimeoutMs = options_.requestTimeoutMs;
  limits.maxConnections = options_.maxConnections;
  limits.perIpConnections = options_.perIpConnections;
  limits.maxHeaderBytes = options_.maxHeaderBytes;
  limits.maxHeaderLines = options_.maxHeaderLines;
  limits.corsOrigin = options_.corsOrigin;
  limits.connectionMemoryBytes = static_cast<std::size_t>(options_.connectionMemoryBytes);
  limits.jsonLog = options_.jsonLog;
  // A bad proxy list shares storeError_ with the store: it makes Bind fail and also keeps the
  // store from being opened below.
  if (!limits.trustedProxies.Parse(options_.trustedProxies, storeError_)) storeError_ = "trusted_proxies: " + storeError_;
  // The caller's sink wins over the log of the options. If that log cannot be opened, an empty
  // function stands in, so that calling sink_ stays valid until Bind reports logError_.
  if (accessLog) sink_ = std::move(accessLog);
  else if (log_.Open(options_.logFile, options_.jsonLog, logError_)) sink_ = log_.Sink();
  else sink_ = [](const std::string&) {};
  if (!options_.database.empty() && storeError_.empty()) {
    if (auto store = OpenLeaderboardStore(options_.database, storeError_, options_.store)) {
      workers_ = std::make_unique<StoreWorkers>(options_.storeThreads, options_.storeQueue,
                                                options_.store.poolWaitMs + options_.store.statementMs);
      leaderboard_ = std::make_unique<Leaderboard>(std::move(store), options_.leaderboard, sink_);
    } else {
      storeError_ = "the leaderboard store: " + storeError_;
    }
  }
  // Built last, because the routes take raw pointers to the leaderboard and the workers. http_ is
  // also declared after both, so it is destroyed before them.
  http_ = std::make_unique<HttpServer>(limits, Routes(options_, leaderboard_.get(), workers_.get()), sink_);
}

ApiServer::~ApiServer() {
  Stop();
  // Run has stopped the workers already if it served; this covers an object that never did.
  // StoreWorkers::Stop must therefore accept a second call.
  if (workers_) workers_->Stop();
}

// Ranges are checked first, then the errors kept by the constructor, and only then is the port
// taken.
bool ApiServer::Bind(std::string& why) {
  if (!CheckServerOptions(options_, why)) return false;
  if (!logError_.empty()) {
    why = logError_;
    return false;
  }
  if (!storeError_.empty()) {
    why = storeError_;
    return false;
  }
  if (!http_->Listen(options_.host, options_.port, why)) return false;
  // With port 0 in the options this is the port the system chose. A value other than 0 also tells
  // Run that binding succeeded.
  port_ = http_->port();
  return true;
}

bool ApiServer::Run() {
  // Bind has not succeeded yet.
  if (port_ == 0) return false;
  std::unique_lock lock(mutex_);
  // A Stop that came before Run is honoured: nothing is served, and that is not a failure.
  if (stopRequested_) return true;
  std::string why;
  if (!http_->Start(why)) {
    sink_(why);
    return false;
  }
  // Set only once serving has started, so a failed start never leaves Stop waiting for a Run that
  // has already returned.
  inRun_ = true;
  // The wait gives up mutex_, which Run otherwise holds from start to end; this is where Stop can
  // get in.
  changed_.wait(lock, [this] { return stopRequested_; });
  // Requests waiting on the store or the verifier are answered first: a suspended connection
  // must be back with the library before it stops.
  if (workers_) workers_->Stop();
  if (leaderboard_) leaderboard_->Stop();
  http_->Shutdown();
  inRun_ = false;
  changed_.notify_all();
  return true;
}

void ApiServer::Stop() {
  std::unique_lock lock(mutex_);
  // Never reset, so one object serves at most once.
  stopRequested_ = true;
  changed_.notify_all();
  // Passes at once when Run is not serving, so a repeated Stop, or the one in the destructor, does
  // not hang.
  changed_.wait(lock, [this] { return !inRun_; });
}
