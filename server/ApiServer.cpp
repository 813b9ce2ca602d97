#include "server/ApiServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

constexpr const char* kPath = "/stackwell";
constexpr const char* kJson = "application/json";

// A fixed number of workers and a bounded queue. When the queue is full the accepting thread
// serves the connection itself, so it stops accepting until then: back-pressure instead of an
// unbounded backlog in memory.
class BoundedPool : public httplib::TaskQueue {
 public:
  BoundedPool(std::size_t threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~BoundedPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      if (!stopping_ && jobs_.size() < maxQueued_) {
        jobs_.push_back(std::move(fn));
        ready_.notify_one();
        return;
      }
    }
    fn();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && workers_.empty()) return;
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Connections already accepted are still served.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

std::string Reason(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timeout";
    case 413: return "payload too large";
    case 414: return "uri too long";
    case 416: return "range not satisfiable";
    case 500: return "internal error";
    default: return "error";
  }
}

std::string ErrorBody(int status) {
  nlohmann::ordered_json body;
  body["code"] = 1;
  body["error"] = Reason(status);
  return body.dump();
}

// Request text as it reaches the log: bounded, and with no byte that could forge a line.
std::string Printable(const std::string& text, std::size_t limit = 256) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  if (text.size() > limit) out += "...";
  return out;
}

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03d}Z", fmt::gmtime(std::chrono::system_clock::to_time_t(now)),
                     static_cast<int>(ms));
}

void StdoutSink(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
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
  else if (o.maxQueued < 0 || o.maxQueued > 100000) why = "the queue must hold 0 to 100000 connections";
  else if (o.readTimeoutMs < 1 || o.writeTimeoutMs < 1 || o.keepAliveTimeoutMs < 1) why = "timeouts must be positive";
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
  if (auto it = config.find("rate_prompt"); it != config.end()) {
    if (!it->is_boolean()) {
      why = path + ": \"rate_prompt\" must be true or false";
      return false;
    }
    read.ratePrompt = it->get<bool>();
  }
  std::string bad;
  if (!ReadInt(config, "port", 0, 65535, read.port, bad) || !ReadInt(config, "threads", 1, 256, read.threads, bad)) {
    why = path + ": " + bad;
    return false;
  }
  options = read;
  return true;
}

struct ApiServer::Impl {
  httplib::Server server;
  LogSink log;
};

std::string ApiServer::AnswerBody(bool ratePrompt) {
  nlohmann::ordered_json body;
  body["code"] = 0;
  body["data"] = ratePrompt;
  return body.dump();
}

ApiServer::ApiServer(ServerOptions options, LogSink accessLog)
    : impl_(std::make_unique<Impl>()), options_(std::move(options)) {
  impl_->log = accessLog ? std::move(accessLog) : LogSink(&StdoutSink);
  httplib::Server& s = impl_->server;
  const auto threads = static_cast<std::size_t>(options_.threads);
  const auto queued = static_cast<std::size_t>(options_.maxQueued);
  s.new_task_queue = [threads, queued] { return new BoundedPool(threads, queued); };
  s.set_read_timeout(std::chrono::milliseconds(options_.readTimeoutMs));
  s.set_write_timeout(std::chrono::milliseconds(options_.writeTimeoutMs));
  s.set_keep_alive_timeout(std::max<time_t>(1, (options_.keepAliveTimeoutMs + 999) / 1000));
  s.set_keep_alive_max_count(100);
  s.set_payload_max_length(options_.maxBodyBytes);
  // The library's default adds SO_REUSEPORT, which lets a second copy bind the same port and
  // silently take half the traffic; a busy port must be an error instead.
  s.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  const std::string answer = AnswerBody(options_.ratePrompt);
  s.Get(kPath, [answer](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(answer, kJson);
  });
  auto notAllowed = [](const httplib::Request&, httplib::Response& res) { res.status = 405; };
  s.Post(kPath, notAllowed);
  s.Put(kPath, notAllowed);
  s.Patch(kPath, notAllowed);
  s.Delete(kPath, notAllowed);
  s.Options(kPath, notAllowed);

  s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // Methods the library has no route table for (TRACE, CONNECT...) come here as 400 or 404.
    if (req.path == kPath && !req.method.empty() && req.method != "GET" && req.method != "HEAD" &&
        (res.status == 400 || res.status == 404))
      res.status = 405;
    if (res.status == 405) res.set_header("Allow", "GET, HEAD");
    if (res.body.empty()) res.set_content(ErrorBody(res.status), kJson);
  });
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(ErrorBody(500), kJson);
  });
  LogSink& log = impl_->log;
  s.set_logger([&log](const httplib::Request& req, const httplib::Response& res) {
    log(fmt::format("{} {} \"{} {}\" {} {}", Timestamp(), Printable(req.remote_addr), Printable(req.method, 16),
                    Printable(req.path), res.status, res.body.size()));
  });
}

ApiServer::~ApiServer() { Stop(); }

bool ApiServer::Bind(std::string& why) {
  if (!CheckServerOptions(options_, why)) return false;
  errno = 0;
  if (options_.port == 0) {
    const int port = impl_->server.bind_to_any_port(options_.host);
    if (port > 0) {
      port_ = port;
      return true;
    }
  } else if (impl_->server.bind_to_port(options_.host, options_.port)) {
    port_ = options_.port;
    return true;
  }
  why = fmt::format("cannot listen on {}:{}{}", options_.host, options_.port,
                    errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string());
  return false;
}

bool ApiServer::Run() {
  if (port_ == 0) return false;
  inRun_ = true;
  // Paired with Stop(): one of the two sees the other's flag.
  if (stopRequested_) {
    inRun_ = false;
    return true;
  }
  const bool ok = impl_->server.listen_after_bind();
  inRun_ = false;
  return ok;
}

void ApiServer::Stop() {
  stopRequested_ = true;
  bool stopped = false;
  // The library ignores a stop that comes before its accept loop is up; keep asking until it is.
  while (inRun_) {
    if (!stopped && impl_->server.is_running()) {
      impl_->server.stop();
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
