#pragma once
#include <sys/socket.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/FreePort.h"

// A PostgreSQL 15 of the test's own: initdb into a temporary folder, a free port on loopback,
// run as an unprivileged user when the test runs as root (the server refuses root). Empty
// conninfo() with skipReason() when the binaries are not installed.
class OwnPostgres {
 public:
  OwnPostgres() {
    const char* bins[] = {"/usr/lib/postgresql/15/bin", "/usr/local/bin", "/usr/bin"};
    for (const char* b : bins)
      if (std::filesystem::exists(std::string(b) + "/initdb") && std::filesystem::exists(std::string(b) + "/pg_ctl")) {
        bin_ = b;
        break;
      }
    if (bin_.empty()) {
      skip_ = "PostgreSQL's initdb and pg_ctl are not installed (Debian: postgresql-15)";
      return;
    }
    char pattern[] = "/tmp/stackwell-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
      skip_ = "no temporary folder";
      return;
    }
    dir_ = pattern;
    port_ = FreePort();
    std::string as;
    if (geteuid() == 0) {
      as = "runuser -u nobody -- ";
      Run("chown nobody " + dir_);
    }
    user_ = geteuid() == 0 ? "nobody" : "";
    const std::string data = dir_ + "/data";
    if (Run(as + bin_ + "/initdb -A trust -U stackwell -D " + data + " > " + dir_ + "/initdb.log 2>&1") != 0) {
      failure_ = "initdb failed: see " + dir_ + "/initdb.log";
      return;
    }
    as_ = as;
    if (!Start()) {
      failure_ = "the server did not start: see " + dir_ + "/server.log";
      return;
    }
    conninfo_ = "host=127.0.0.1 port=" + std::to_string(port_) + " user=stackwell dbname=postgres";
  }
  // The server on its port again, after Stop().
  bool Start() {
    const std::string opts = "-p " + std::to_string(port_) + " -k " + dir_ + " -c listen_addresses=127.0.0.1 -c fsync=off";
    started_ = Run(as_ + bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -t 60 -o \"" + opts +
                   "\" start > /dev/null") == 0;
    return started_;
  }
  // Stopped at once, as a crash or an operator would (connections cut).
  void Stop() {
    if (started_) Run(as_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop > /dev/null 2>&1");
    started_ = false;
  }
  // Every process of the server stopped (SIGSTOP) or let go on (SIGCONT): a hung database whose
  // sockets stay open.
  void Signal(int sig) {
    for (pid_t pid : Processes()) kill(pid, sig);
  }
  // An empty database of its own, and its connection string.
  std::string CreateDatabase(const std::string& name) {
    Run("psql \"" + conninfo_ + "\" -q -c 'CREATE DATABASE " + name + "' > /dev/null 2>&1");
    std::string c = conninfo_;
    return c.replace(c.find("dbname=postgres"), 15, "dbname=" + name);
  }
  ~OwnPostgres() {
    if (started_) Signal(SIGCONT);
    Stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& conninfo() const { return conninfo_; }
  const std::string& skipReason() const { return skip_; }
  const std::string& failure() const { return failure_; }

 private:
  static int Run(const std::string& command) { return std::system(command.c_str()); }
  // The postmaster (its pid file's first line) and its children.
  std::vector<pid_t> Processes() const {
    std::vector<pid_t> out;
    std::ifstream pidFile(dir_ + "/data/postmaster.pid");
    pid_t master = 0;
    if (!(pidFile >> master) || master <= 0) return out;
    out.push_back(master);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == master) out.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return out;
  }

  std::string bin_, dir_, user_, as_, conninfo_, skip_, failure_;
  int port_ = 0;
  bool started_ = false;
};
