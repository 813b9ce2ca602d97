#include "server/ApiServer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

constexpr const char* kPath = "/stackwell";

// One write per line and no lock: lines are far below PIPE_BUF and Linux serialises writes to
// a file's offset, so lines from several loops never interleave, and the loops never queue on a
// lock to log.
void StdoutSink(const std::string& line) {
  thread_local std::string buffer;
  buffer.assign(line);
  buffer += '\n';
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = write(STDOUT_FILENO, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed or full log must not stop serving
    done += static_cast<std::size_t>(n);
  }
}

bool ReadInt(const nlohmann::json& object, const char* name, int lo, int hi, int& out, std::string& why) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(hi)) ||
      it->get<int64_t>() < lo || it->get<int64_t>() > hi) {
    why = fmt::format("\"{}\" must be an integer from {} to {}", name, lo, hi);
    return false;
  }
  out = static_cast<int>(it->get<int64_t>());
  return true;
}

}  // namespace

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

bool LoadServerConfig(const std::string& path, ServerOptions& options, std::string& why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  const nlohmann::json config = nlohmann::json::parse(text.str(), nullptr, false);
  if (config.is_discarded() || !config.is_object()) {
    why = path + " is not a JSON object";
    return false;
  }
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
    if (!it->get<bool>()) {
      // For load tests on loopback only: every client there is one address.
      LeaderboardLimits& l = read.leaderboard;
      l.createsPerHourPerAddress = l.submitsPerMinutePerPlayer = l.submitsPerMinutePerAddress = l.readsPerMinutePerAddress = 0;
      l.tokenChecksPerMinutePerAddress = l.ticketsPerHourPerPlayer = 0;
      l.gameHoursPerHourPerPlayer = l.gameHoursPerHourPerNetwork = 0;
    }
  }
  if (auto it = config.find("verify_queue"); it != config.end()) {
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
  std::string bad;
  if (!ReadInt(config, "port", 0, 65535, read.port, bad) || !ReadInt(config, "threads", 1, 256, read.threads, bad) ||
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

std::string ApiServer::AnswerBody(bool ratePrompt) {
  nlohmann::ordered_json body;
  body["code"] = 0;
  body["data"] = ratePrompt;
  return body.dump();
}

Router ApiServer::Routes(const ServerOptions& options, Leaderboard* leaderboard) {
  Router router(options.maxBodyBytes);
  HttpResponse answer;
  answer.body = AnswerBody(options.ratePrompt);
  answer.headers.emplace_back("Cache-Control", "no-store");
  router.Add({kPath, {"GET"}, options.maxBodyBytes, [answer](const HttpRequest&) { return answer; }, nullptr});
  if (leaderboard) leaderboard->AddRoutes(router);
  return router;
}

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
  LogSink sink = accessLog ? std::move(accessLog) : LogSink(&StdoutSink);
  if (!options_.database.empty()) {
    if (auto store = OpenLeaderboardStore(options_.database, storeError_))
      leaderboard_ = std::make_unique<Leaderboard>(std::move(store), options_.leaderboard, sink);
  }
  http_ = std::make_unique<HttpServer>(limits, Routes(options_, leaderboard_.get()), sink);
}

ApiServer::~ApiServer() { Stop(); }

bool ApiServer::Bind(std::string& why) {
  if (!CheckServerOptions(options_, why)) return false;
  if (!storeError_.empty()) {
    why = "the leaderboard store: " + storeError_;
    return false;
  }
  if (!http_->Listen(options_.host, options_.port, why)) return false;
  port_ = http_->port();
  return true;
}

bool ApiServer::Run() {
  if (port_ == 0) return false;
  std::unique_lock lock(mutex_);
  if (stopRequested_) return true;
  std::string why;
  if (!http_->Start(why)) {
    std::fprintf(stderr, "stackwell-api: %s\n", why.c_str());
    return false;
  }
  inRun_ = true;
  changed_.wait(lock, [this] { return stopRequested_; });
  // Submissions waiting on the verifier are answered first: a suspended connection must be
  // back with the library before it stops.
  if (leaderboard_) leaderboard_->Stop();
  http_->Shutdown();
  inRun_ = false;
  changed_.notify_all();
  return true;
}

void ApiServer::Stop() {
  std::unique_lock lock(mutex_);
  stopRequested_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !inRun_; });
}
