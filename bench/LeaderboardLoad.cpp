// The leaderboard under load on loopback: tickets asked for, real games played on them by a bot,
// submitted with them and verified, then the boards read many times. Prints the figures
// docs/PERFORMANCE.md quotes.
//   stackwell_load [--games N] [--reads N] [--clients N] [--database sqlite|CONNINFO]
//                  [--processes 1,2,4 [--api build/stackwell-api]]
// With --processes, each count of real stackwell-api processes in turn over the PostgreSQL given
// (emptied before each round), the clients spread over them.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include "board/BaseTile.h"
#include "content/MainScene.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "server/ApiServer.h"
#include "services/AdSettings.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"
#include "tests/support/FreePort.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// User plus system time of the whole process, summed over its threads, so only the difference
// between two calls says anything about one stretch of work.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One bot game on a ticket's seed from the idle screen to game over, as the player's commands
// would come. Empty when it did not end in time.
std::string PlayOne(uint64_t seed, int speed, uint64_t gameSeed) {
  engine::Screen::Set(720, 1280);
  engine::Time::Reset();
  engine::Scheduler::Get().Clear();
  engine::Prefs::Current().Close();
  engine::Prefs::Current().Open(":memory:");
  engine::Prefs::Current().SetInt("LevelSpeed", speed);
  engine::Random::Seed(seed);
  GameRecorder::Get().ClearLast();
  std::string replay;
  {
    engine::Scene scene;
    engine::Engine loop(scene);
    BuildMainScene(scene, nullptr);
    GameManager* g = nullptr;
    for (int i = 0; i < 600; ++i) {
      loop.Frame(1.0 / 60.0);
      g = GameManager::instance();
      if (g && g->gameState == GameState::Ready) break;
    }
    g->PrepareNextGame(gameSeed);
    loop.PostAction([g] { g->OnPauseRestartButtonClick(); });
    loop.Frame(1.0 / 60.0);
    BaseTile* last = nullptr;
    int pieces = 0, pending = 0;
    for (int f = 0; f < 60 * 60 * 30 && g->gameState != GameState::Gameover; ++f) {
      BaseTile* now = g->currentTile.get();
      if (now && now != last) {
        last = now;
        ++pieces;
        pending = static_cast<int>((seed + static_cast<uint64_t>(pieces) * 3) % 10) - 4;
        if (pieces % 3 == 0) loop.PostAction([g] { g->OnRotateButtonClick(); });
      } else if (pending != 0) {
        const bool left = pending < 0;
        loop.PostAction([g, left] {
          if (left) g->OnLeftButtonDown(), g->OnLeftButtonUp();
          else g->OnRightButtonDown(), g->OnRightButtonUp();
        });
        pending += left ? 1 : -1;
      }
      loop.Frame(1.0 / 60.0);
    }
    if (const auto& r = GameRecorder::Get().last()) replay = Base64Encode(EncodeReplay(*r));
  }
  engine::Scheduler::Get().Clear();
  engine::Prefs::Current().Close();
  return replay;
}

// Percentile sorts the samples in place and takes index p * n, rounded down and clamped to the
// last one. With 4 samples, 0.5 picks index 2 and 0.99 picks index 3; no samples give 0.
struct Latencies {
  std::vector<double> ms;
  double Percentile(double p) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
  }
};

bool BackdateTickets(const std::string& conninfo);

// What one round measured.
struct Round {
  int ok = 0, readOk = 0;
};

// A player's games: fewer than a player may keep tickets open (a new ticket ends the oldest), so
// a game played again on a new ticket ends none of the others.
constexpr int kGamesPerPlayer = 4;

// Players; a ticket for every game, asked as the game asks; real games played here on those
// tickets; every game submitted once with its ticket from `clients` kept-alive clients; then
// `reads` board reads (the three boards in turn, each with the reader's own rank) from twice as
// many. Client w talks to ports[w % ports.size()], as a proxy in front would spread them. With
// `backdate` (a PostgreSQL the servers share), the tickets are made a day old there before the
// games are played: the bot plays faster than the clock, and the servers refuse games longer
// than their tickets' age.
Round Load(const std::vector<int>& ports, int games, int reads, int clients, bool serverHere, const std::string& backdate) {
  Round round;
  auto port = [&ports](int w) { return ports[static_cast<std::size_t>(w) % ports.size()]; };
  std::vector<std::string> tokens;
  {
    httplib::Client c("127.0.0.1", ports[0]);
    for (int p = 0; p < (games + kGamesPerPlayer - 1) / kGamesPerPlayer; ++p) {
      auto res = c.Post("/v1/players", nlohmann::json{{"name", "Load " + std::to_string(p)}}.dump(), "application/json");
      if (!res || res->status != 201) {
        std::fprintf(stderr, "stackwell_load: creating a player failed\n");
        return round;
      }
      tokens.push_back(nlohmann::json::parse(res->body)["token"]);
    }
  }
  const auto tokenOf = [&tokens](int game) { return tokens[static_cast<std::size_t>(game / kGamesPerPlayer)]; };

  struct Issued {
    std::string ticket;
    uint64_t seed = 0;
  };
  std::vector<Issued> issued(static_cast<std::size_t>(games));
  std::atomic<int> nextTicket{0}, ticketBad{0};
  std::vector<Latencies> ticketLat(static_cast<std::size_t>(clients));
  auto t = Clock::now();
  {
    std::vector<std::thread> askers;
    for (int w = 0; w < clients; ++w)
      askers.emplace_back([&, w] {
        httplib::Client c("127.0.0.1", port(w));
        c.set_keep_alive(true);
        for (int i; (i = nextTicket++) < games;) {
          const auto s = Clock::now();
          auto res = c.Post("/v1/games", {{"Authorization", "Bearer " + tokenOf(i)}}, "", "application/json");
          ticketLat[static_cast<std::size_t>(w)].ms.push_back(Since(s) * 1000);
          const nlohmann::json body = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
          if (!res || res->status != 201 || !body.is_object()) {
            ++ticketBad;
            continue;
          }
          issued[static_cast<std::size_t>(i)] = {body["ticket"], std::stoull(body["seed"].get<std::string>())};
        }
      });
    for (auto& th : askers) th.join();
  }
  const double ticketWall = Since(t);
  Latencies tl;
  for (auto& l : ticketLat) tl.ms.insert(tl.ms.end(), l.ms.begin(), l.ms.end());
  std::printf("issued %d tickets from %d clients in %.2f s: %.0f tickets/s, %d refused; latency p50 %.2f ms, p99 %.2f ms\n",
              games, clients, ticketWall, games / ticketWall, ticketBad.load(), tl.Percentile(0.5), tl.Percentile(0.99));
  if (!backdate.empty() && !BackdateTickets(backdate)) return round;

  // A game the bot does not finish is played again on a new ticket of the same player.
  t = Clock::now();
  std::vector<std::string> replays, ticketOf;
  std::size_t bytes = 0;
  httplib::Client more("127.0.0.1", ports[0]);
  for (int i = 0; i < games; ++i) {
    Issued ticket = issued[static_cast<std::size_t>(i)];
    std::string r;
    for (int attempt = 0; attempt < 20 && r.empty(); ++attempt) {
      if (attempt > 0 || ticket.ticket.empty()) {
        auto res = more.Post("/v1/games", {{"Authorization", "Bearer " + tokenOf(i)}}, "", "application/json");
        if (!res || res->status != 201) continue;
        const nlohmann::json body = nlohmann::json::parse(res->body);
        ticket = {body["ticket"], std::stoull(body["seed"].get<std::string>())};
        if (!backdate.empty() && !BackdateTickets(backdate)) return round;
      }
      r = PlayOne(static_cast<uint64_t>(i) + 1, 8 + i % 8, ticket.seed);
    }
    if (r.empty()) {
      std::fprintf(stderr, "stackwell_load: game %d never ended\n", i);
      return round;
    }
    bytes += r.size();
    replays.push_back(std::move(r));
    ticketOf.push_back(ticket.ticket);
  }
  std::printf("played %d games headless on their tickets' seeds in %.1f s (replays %.0f bytes on average, Base64)\n",
              games, Since(t), static_cast<double>(bytes) / games);

  std::atomic<int> next{0}, ok{0}, bad{0};
  std::vector<Latencies> submitLat(static_cast<std::size_t>(clients));
  const double cpu0 = CpuSeconds();
  t = Clock::now();
  std::vector<std::thread> pool;
  for (int w = 0; w < clients; ++w)
    pool.emplace_back([&, w] {
      httplib::Client c("127.0.0.1", port(w));
      c.set_read_timeout(120);
      c.set_keep_alive(true);
      for (int i; (i = next++) < games;) {
        const auto s = Clock::now();
        auto res = c.Post("/v1/scores", {{"Authorization", "Bearer " + tokenOf(i)}},
                          nlohmann::json{{"replay", replays[static_cast<std::size_t>(i)]},
                                         {"ticket", ticketOf[static_cast<std::size_t>(i)]}}.dump(),
                          "application/json");
        submitLat[static_cast<std::size_t>(w)].ms.push_back(Since(s) * 1000);
        (res && res->status == 200 ? ok : bad)++;
      }
    });
  for (auto& th : pool) th.join();
  pool.clear();
  const double submitWall = Since(t), submitCpu = CpuSeconds() - cpu0;
  Latencies all;
  for (auto& l : submitLat) all.ms.insert(all.ms.end(), l.ms.begin(), l.ms.end());
  std::printf("submitted %d games from %d clients in %.2f s: %.0f games/s, %d verified and ranked, %d refused; "
              "latency p50 %.1f ms, p99 %.1f ms",
              games, clients, submitWall, games / submitWall, ok.load(), bad.load(), all.Percentile(0.5),
              all.Percentile(0.99));
  if (serverHere) std::printf("; server CPU %.2f ms per game", submitCpu * 1000 / games);
  std::printf("\n");

  next = 0;
  std::atomic<int> readOk{0};
  std::vector<Latencies> readLat(static_cast<std::size_t>(clients * 2));
  t = Clock::now();
  for (int w = 0; w < clients * 2; ++w)
    pool.emplace_back([&, w] {
      httplib::Client c("127.0.0.1", port(w));
      c.set_keep_alive(true);
      const char* boards[] = {"/v1/boards/all?top=10", "/v1/boards/week?top=10", "/v1/boards/day?top=10"};
      const httplib::Headers me = {{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(w) % tokens.size()]}};
      for (int i; (i = next++) < reads;) {
        const auto s = Clock::now();
        auto res = c.Get(boards[i % 3], me);
        readLat[static_cast<std::size_t>(w)].ms.push_back(Since(s) * 1000);
        if (res && res->status == 200) ++readOk;
      }
    });
  for (auto& th : pool) th.join();
  const double readWall = Since(t);
  Latencies r;
  for (auto& l : readLat) r.ms.insert(r.ms.end(), l.ms.begin(), l.ms.end());
  std::printf("read the boards %d times from %d clients in %.2f s: %.0f reads/s, %d answered 200; latency p50 %.2f ms, "
              "p99 %.2f ms\n",
              reads, clients * 2, readWall, reads / readWall, readOk.load(), r.Percentile(0.5), r.Percentile(0.99));
  round.ok = ok;
  round.readOk = readOk;
  return round;
}

// Every ticket issued a day earlier than it was, in the database the servers share.
bool BackdateTickets(const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PGresult* r = PQstatus(c) == CONNECTION_OK ? PQexec(c, "UPDATE tickets SET issued_at = issued_at - 86400") : nullptr;
  const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) std::fprintf(stderr, "stackwell_load: cannot backdate the tickets: %s", PQerrorMessage(c));
  PQclear(r);
  PQfinish(c);
  return ok;
}

// The schema gone, so the next round starts on an empty board (its migrations run again).
bool EmptyPostgres(const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PGresult* r = PQstatus(c) == CONNECTION_OK
                    ? PQexec(c, "SET client_min_messages TO warning;"
                                "DROP TABLE IF EXISTS rate_limits, best_counts, bests, scores, tickets, players, schema_migrations CASCADE")
                    : nullptr;
  const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) std::fprintf(stderr, "stackwell_load: cannot empty the database: %s", PQerrorMessage(c));
  PQclear(r);
  PQfinish(c);
  return ok;
}


// `n` stackwell-api processes over one database, each on a port of its own; their pids and ports.
bool StartProcesses(const std::string& api, const std::string& config, const std::string& database, int n,
                    std::vector<pid_t>& pids, std::vector<int>& ports) {
  for (int i = 0; i < n; ++i) {
    const int port = FreePort();
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string p = std::to_string(port);
      execl(api.c_str(), api.c_str(), "--config", config.c_str(), "--port", p.c_str(), "--database", database.c_str(),
            "--log-file", "/dev/null", nullptr);
      _exit(127);
    }
    pids.push_back(pid);
    ports.push_back(port);
    bool ready = false;  // the first migrates; the others wait for it
    for (int k = 0; k < 200 && !ready; ++k) {
      httplib::Client c("127.0.0.1", port);
      auto res = c.Get("/readyz");
      ready = res && res->status == 200;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ready) {
      std::fprintf(stderr, "stackwell_load: %s did not get ready on port %d\n", api.c_str(), port);
      return false;
    }
  }
  return true;
}

void StopProcesses(std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGTERM);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  pids.clear();
}

}  // namespace

int main(int argc, char** argv) {
  int games = 1000, reads = 100000, clients = 8;
  std::string database = "sqlite", processes, api;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--games") games = std::stoi(v);
    else if (a == "--reads") reads = std::stoi(v);
    else if (a == "--clients") clients = std::stoi(v);
    else if (a == "--database") database = v;
    else if (a == "--processes") processes = v;
    else if (a == "--api") api = v;
  }
  if (!processes.empty() && database == "sqlite") {
    std::fprintf(stderr, "stackwell_load: --processes needs --database with a PostgreSQL connection string\n");
    return 2;
  }
  if (api.empty()) api = (std::filesystem::absolute(argv[0]).parent_path().parent_path() / "stackwell-api").string();
  engine::Audio::Get().Open(true);
  engine::Device::SetRecordOnly(true);
  engine::Device::OverrideReachability(false);
  AdSettings::adsEnabled = false;
  spdlog::set_level(spdlog::level::warn);

  // 1a. Server processes over one PostgreSQL, 1, 2, 4... of them in turn, each round on an
  // empty board: what a deployment gains by adding processes behind its proxy.
  if (!processes.empty()) {
    const std::string config =
        (std::filesystem::temp_directory_path() / ("stackwell-load-" + std::to_string(getpid()) + ".json")).string();
    std::FILE* f = std::fopen(config.c_str(), "w");
    if (!f) return 1;
    std::fputs(R"({"rate_limits": false, "verify_queue": 10000, "per_ip_connections": 0})", f);
    std::fclose(f);
    bool allOk = true;
    for (std::size_t at = 0; at < processes.size();) {
      const std::size_t comma = processes.find(',', at);
      const int n = std::stoi(processes.substr(at, comma - at));
      at = comma == std::string::npos ? processes.size() : comma + 1;
      if (!EmptyPostgres(database)) return 1;
      std::vector<pid_t> pids;
      std::vector<int> ports;
      std::printf("-- %d server process%s over one PostgreSQL, %d clients each way per process\n", n, n == 1 ? "" : "es",
                  clients * n);
      if (!StartProcesses(api, config, database, n, pids, ports)) {
        StopProcesses(pids);
        return 1;
      }
      const Round round = Load(ports, games, reads, clients * n, false, database);
      StopProcesses(pids);
      allOk = allOk && round.ok == games && round.readOk == reads;
    }
    std::remove(config.c_str());
    return allOk ? 0 : 1;
  }

  // 1b. The server, in this process, on a free loopback port.
  const std::string file = (std::filesystem::temp_directory_path() / ("stackwell-load-" + std::to_string(getpid()) + ".db")).string();
  ServerOptions options;
  options.host = "127.0.0.1";
  options.port = 0;
  options.database = database == "sqlite" ? file : database;
  options.leaderboard.createsPerHourPerAddress = 0;
  options.leaderboard.submitsPerMinutePerPlayer = 0;
  options.leaderboard.submitsPerMinutePerAddress = 0;
  options.leaderboard.readsPerMinutePerAddress = 0;
  options.leaderboard.tokenChecksPerMinutePerAddress = 0;
  options.leaderboard.ticketsPerHourPerPlayer = 0;
  options.leaderboard.gameHoursPerHourPerPlayer = options.leaderboard.gameHoursPerHourPerNetwork = 0;
  // The bot plays faster than the clock: its games are far longer than their tickets are old.
  options.leaderboard.ticketClockSlackSeconds = 1e9;
  options.leaderboard.verifyQueue = 10000;
  ApiServer server(options, [](const std::string&) {});
  std::string why;
  if (!server.Bind(why)) {
    std::fprintf(stderr, "stackwell_load: %s\n", why.c_str());
    return 1;
  }
  std::thread serving([&] { server.Run(); });
  const Round round = Load({server.port()}, games, reads, clients, true, {});
  server.Stop();
  serving.join();
  std::filesystem::remove(file);
  std::filesystem::remove(file + "-wal");
  std::filesystem::remove(file + "-shm");
  return round.ok == games && round.readOk == reads ? 0 : 1;
}
