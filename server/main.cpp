// stackwell-api: answers the game's remote configuration request and serves the leaderboard.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "server/ApiServer.h"

#ifndef STACKWELL_VERSION
#define STACKWELL_VERSION "0.1.0"
#endif

namespace {

// Before the server's log is open (a bad command line or config file).
void Say(const std::string& text) {
  std::fprintf(stderr, "stackwell-api: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli("stackwell-api: the API server of Stackwell (GET /stackwell answers the rate-prompt flag)");
  ServerOptions options;
  std::string configPath;
  std::string host;
  int port = -1;
  std::string ratePrompt;
  int threads = 0;
  std::string database;
  std::string logFile;
  bool logJson = false;
  cli.set_version_flag("--version", "stackwell-api " STACKWELL_VERSION, "Print the version and exit");
  cli.add_option("--config", configPath, "JSON file with host, port, rate_prompt, threads and the connection limits; the options below win");
  cli.add_option("--host", host, "Address to listen on (default 127.0.0.1)");
  cli.add_option("--port", port, "Port to listen on, 0 for any free one (default 9004)")->check(CLI::Range(0, 65535));
  cli.add_option("--rate-prompt", ratePrompt, "The flag GET /stackwell answers (default off)")
      ->check(CLI::IsMember({"on", "off"}));
  cli.add_option("--threads", threads, "Event-loop threads serving the connections (default 8)")->check(CLI::Range(1, 256));
  cli.add_option("--database", database,
                 "The leaderboard's store: an SQLite file (default stackwell-leaderboard.db in the working folder), "
                 "a PostgreSQL connection string (postgresql://... or key=value), or none for no leaderboard");
  cli.add_option("--log-file", logFile, "Append the log to this file, reopened on SIGHUP (default stderr)");
  cli.add_flag("--log-json", logJson, "One JSON object a log line");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e) == 0 ? 0 : 2;
  }

  // The game's logic replays submissions here: none of its log reaches the server's, which is
  // the server's own lines in one format.
  spdlog::set_level(spdlog::level::off);
  std::string why;
  options.database = "stackwell-leaderboard.db";
  if (!configPath.empty() && !LoadServerConfig(configPath, options, why)) {
    Say(why);
    return 2;
  }
  if (!host.empty()) options.host = host;
  if (port >= 0) options.port = port;
  if (!ratePrompt.empty()) options.ratePrompt = ratePrompt == "on";
  if (threads > 0) options.threads = threads;
  if (!database.empty()) options.database = database;
  if (!logFile.empty()) options.logFile = logFile;
  if (logJson) options.jsonLog = true;
  if (options.database == "none") options.database.clear();

  // The signals are taken by one waiting thread, so stopping runs outside any signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);  // reopen the log (logrotate), never stop
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up mid-answer must not kill the process.
  signal(SIGPIPE, SIG_IGN);

  // Every connection is a descriptor: take all the process may have, and keep the connection
  // cap within it (a few spare for the listening socket, the log and the library).
  std::string lowered;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
      getrlimit(RLIMIT_NOFILE, &files);
    }
    const auto room = files.rlim_cur > 64 ? files.rlim_cur - 64 : 1;
    if (static_cast<rlim_t>(options.maxConnections) > room) {
      options.maxConnections = static_cast<int>(room);
      lowered = "max_connections lowered to " + std::to_string(room) + " by the open-file limit";
    }
  }

  ApiServer server(options);
  if (!server.Bind(why)) {
    Say(why);
    return 1;
  }
  // From here on every line goes to the server's log.
  auto Log = [&server](const std::string& line) { server.Log(line); };
  if (!lowered.empty()) Log(lowered);
  const std::string started =
      "stackwell-api " STACKWELL_VERSION " listening on http://" + options.host + ":" + std::to_string(server.port()) +
      "/ (rate prompt " + (options.ratePrompt ? "on" : "off") + ", leaderboard " +
      (options.database.empty()                  ? std::string("off")
       : IsPostgresConninfo(options.database) ? std::string("on PostgreSQL")
                                              : "in " + options.database) +
      ")";
  Log(started);
  // The supervisor's own log (the journal) learns that it started and where its log goes.
  if (!options.logFile.empty()) Say(started + "; logging to " + options.logFile);

  std::atomic<bool> done{false};
  std::thread waiter([&] {
    const timespec tick{0, 200 * 1000 * 1000};
    while (!done) {
      const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
      if (sig == SIGHUP) {
        std::string failed;
        if (server.ReopenLog(failed)) Log("log reopened on SIGHUP");
        else Log(failed);
        continue;
      }
      if (sig == SIGINT || sig == SIGTERM) {
        Log(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
        server.Stop();
        return;
      }
    }
  });
  const bool ok = server.Run();
  done = true;
  waiter.join();
  if (!ok) {
    Log("serving failed");
    return 1;
  }
  Log("stopped");
  return 0;
}
