#pragma once
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/ApiServer.h"

// One server on a free loopback port, serving on its own thread, its access log collected.
class Served {
 public:
  explicit Served(ServerOptions options = {}) {
    options.host = "127.0.0.1";
    options.port = 0;
    server_ = std::make_unique<ApiServer>(options, [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    });
    std::string why;
    bound_ = server_->Bind(why);
    EXPECT_TRUE(bound_) << why;
    if (bound_) thread_ = std::thread([this] { ran_ = server_->Run(); });
  }
  ~Served() { Stop(); }
  void Stop() {
    server_->Stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return server_->port(); }
  // A submission waits for its game to be replayed: give such a client a longer read.
  httplib::Client Client(int readSeconds = 3) const {
    httplib::Client c("127.0.0.1", port());
    c.set_connection_timeout(2);
    c.set_read_timeout(readSeconds);
    return c;
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  bool Logged(const std::string& needle) {
    for (const std::string& line : Log())
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }
  bool ran() const { return ran_; }

 private:
  std::unique_ptr<ApiServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  bool bound_ = false;
  bool ran_ = false;
};
