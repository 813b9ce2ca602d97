// The leaderboard under load on loopback: tickets asked for, real games played on them by a bot,
// submitted with them and verified, then the boards read many times. Prints the figures
// docs/PERFORMANCE.md quotes.
//   stackwell_load [--games N] [--reads N] [--clients N] [--database sqlite|CONNINFO]
#include <sys/resource.h>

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

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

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
        if (pieces % 3 == 0) loop.PostAction([g] { g->OnRostateButtonClick(); });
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

struct Latencies {
  std::vector<double> ms;
  double Percentile(double p) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
  }
};

}  // namespace

int main(int argc, char** argv) {
  int games = 1000, reads = 100000, clients = 8;
  std::string database = "sqlite";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--games") games = std::stoi(v);
    else if (a == "--reads") reads = std::stoi(v);
    else if (a == "--clients") clients = std::stoi(v);
    else if (a == "--database") database = v;
  }
  engine::Audio::Get().Open(true);
  engine::Device::SetRecordOnly(true);
  engine::Device::OverrideReachability(false);
  AdSettings::adsEnabled = false;
  spdlog::set_level(spdlog::level::warn);

  // 1. The server, in this process, on a free loopback port.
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
  options.leaderboard.openTickets = 1000;
  // The bot plays far faster than the clock: no game here could be as old as its ticket.
  options.leaderboard.ticketClockSlackSeconds = 1e9;
  options.leaderboard.verifyQueue = 10000;
  ApiServer server(options, [](const std::string&) {});
  std::string why;
  if (!server.Bind(why)) {
    std::fprintf(stderr, "stackwell_load: %s\n", why.c_str());
    return 1;
  }
  std::thread serving([&] { server.Run(); });
  const int port = server.port();

  // 2. One player per ten games.
  std::vector<std::string> tokens;
  {
    httplib::Client c("127.0.0.1", port);
    for (int p = 0; p < (games + 9) / 10; ++p) {
      auto res = c.Post("/v1/players", nlohmann::json{{"name", "Load " + std::to_string(p)}}.dump(), "application/json");
      if (!res || res->status != 201) {
        std::fprintf(stderr, "stackwell_load: creating a player failed\n");
        return 1;
      }
      tokens.push_back(nlohmann::json::parse(res->body)["token"]);
    }
  }

  // 3. A ticket for every game, asked as the game asks.
  struct Issued {
    std::string ticket;
    uint64_t seed = 0;
  };
  const int asked = games;
  std::vector<Issued> issued(static_cast<std::size_t>(asked));
  std::atomic<int> nextTicket{0}, ticketBad{0};
  std::vector<Latencies> ticketLat(static_cast<std::size_t>(clients));
  auto t = Clock::now();
  {
    std::vector<std::thread> askers;
    for (int w = 0; w < clients; ++w)
      askers.emplace_back([&, w] {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        for (int i; (i = nextTicket++) < asked;) {
          const auto s = Clock::now();
          auto res = c.Post("/v1/games", {{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(i) / 10]}},
                            "", "application/json");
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
              asked, clients, ticketWall, asked / ticketWall, ticketBad.load(), tl.Percentile(0.5), tl.Percentile(0.99));

  // 4. Real games on those tickets, each ended in game over, recorded as the game records them;
  // a game the bot does not finish is played again on a new ticket of the same player.
  t = Clock::now();
  std::vector<std::string> replays, ticketOf;
  std::size_t bytes = 0;
  httplib::Client more("127.0.0.1", port);
  for (int i = 0; i < games; ++i) {
    Issued ticket = issued[static_cast<std::size_t>(i)];
    std::string r;
    for (int attempt = 0; attempt < 20 && r.empty(); ++attempt) {
      if (attempt > 0 || ticket.ticket.empty()) {
        auto res = more.Post("/v1/games", {{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(i) / 10]}}, "",
                             "application/json");
        if (!res || res->status != 201) continue;
        const nlohmann::json body = nlohmann::json::parse(res->body);
        ticket = {body["ticket"], std::stoull(body["seed"].get<std::string>())};
      }
      r = PlayOne(static_cast<uint64_t>(i) + 1, 8 + i % 8, ticket.seed);
    }
    if (r.empty()) {
      std::fprintf(stderr, "stackwell_load: game %d never ended\n", i);
      return 1;
    }
    bytes += r.size();
    replays.push_back(std::move(r));
    ticketOf.push_back(ticket.ticket);
  }
  std::printf("played %d games headless on their tickets' seeds in %.1f s (replays %.0f bytes on average, Base64)\n",
              games, Since(t), static_cast<double>(bytes) / games);

  // 5. Each game submitted once, with its ticket.
  std::atomic<int> next{0}, ok{0}, bad{0};
  std::vector<Latencies> submitLat(static_cast<std::size_t>(clients));
  const double cpu0 = CpuSeconds();
  t = Clock::now();
  std::vector<std::thread> pool;
  for (int w = 0; w < clients; ++w)
    pool.emplace_back([&, w] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(120);
      c.set_keep_alive(true);
      for (int i; (i = next++) < games;) {
        const auto s = Clock::now();
        auto res = c.Post("/v1/scores", {{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(i) / 10]}},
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
              "latency p50 %.1f ms, p99 %.1f ms; server CPU %.2f ms per game\n",
              games, clients, submitWall, games / submitWall, ok.load(), bad.load(), all.Percentile(0.5),
              all.Percentile(0.99), submitCpu * 1000 / games);

  // 6. Board reads: the three boards in turn, with the reader's own rank.
  next = 0;
  std::atomic<int> readOk{0};
  std::vector<Latencies> readLat(static_cast<std::size_t>(clients * 2));
  t = Clock::now();
  for (int w = 0; w < clients * 2; ++w)
    pool.emplace_back([&, w] {
      httplib::Client c("127.0.0.1", port);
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
  server.Stop();
  serving.join();
  std::filesystem::remove(file);
  std::filesystem::remove(file + "-wal");
  std::filesystem::remove(file + "-shm");
  return ok == games && readOk == reads ? 0 : 1;
}
