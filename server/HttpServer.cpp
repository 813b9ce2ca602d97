/*
 * Serves HTTP through libmicrohttpd: it vets each request's size and form, finds its route and
 * queues the answer. OnUri creates an Exchange for the request, OnRequest is called again and
 * again with it as headers, body pieces and the end come in, Answer queues and logs the reply, and
 * OnCompleted frees the Exchange. A Peer lives as long as its connection and holds the deadline
 * that a separate watch thread enforces. Listen must succeed before Start; Shutdown ends the
 * library's threads first and the watch after them.
 */
#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unordered_set>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

using Clock = std::chrono::steady_clock;

// Taken from the steady clock, so setting the system time does not move any deadline.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Rounds up, because the library counts in whole seconds and takes 0 as no timeout: 1500 becomes
// 2, and 1 becomes 1.
unsigned Seconds(int ms) { return static_cast<unsigned>((ms + 999) / 1000); }

// Request text as it reaches the log: bounded, and with no byte that could forge a line.
std::string Printable(const char* text, std::size_t limit = 256) {
  // The limit counts bytes read, not written: an escaped byte takes four characters, so a newline
  // becomes \x0a. Null gives an empty string.
  std::string out;
  std::size_t i = 0;
  for (; text != nullptr && text[i] != '\0' && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  // The loop ended at the limit, not at the end of the text, so the cut is marked.
  if (text != nullptr && text[i] != '\0') out += "...";
  return out;
}

// Cuts without escaping, for the JSON log, whose writer escapes. The cut may split a UTF-8
// character, which is why that log is dumped with the `replace` error handler.
std::string Bounded(const char* text, std::size_t limit) {
  std::string out = text ? std::string(text).substr(0, limit) : std::string();
  if (text && std::strlen(text) > limit) out += "...";
  return out;
}

// Gives "-" when the library has no address or the family is neither IPv4 nor IPv6.
std::string RemoteAddress(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "-";
  char text[INET6_ADDRSTRLEN] = "-";
  const sockaddr* addr = info->client_addr;
  if (addr->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  else if (addr->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
  return text;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

// A request's headers or query arguments, copied out of the library's connection, so a route may
// read them on any thread. Names of headers are case-insensitive; repeated ones are joined with
// ", " as the field's list form.
using Values = std::map<std::string, std::string>;

// Header names are stored in lower case, so lookups must lower theirs too. Two Accept headers "a"
// and "b" become "a, b", while a repeated query argument keeps its first value.
Values Collect(MHD_Connection* c, MHD_ValueKind kind) {
  Values out;
  auto each = [](void* cls, MHD_ValueKind k, const char* key, const char* value) -> MHD_Result {
    auto& values = *static_cast<Values*>(cls);
    std::string name = k == MHD_HEADER_KIND ? Lower(key) : std::string(key);
    // An argument without "=" comes with a null value and is stored as an empty string.
    auto [it, fresh] = values.try_emplace(std::move(name), value ? value : "");
    if (!fresh && k == MHD_HEADER_KIND) it->second += ", " + std::string(value ? value : "");
    return MHD_YES;
  };
  MHD_get_connection_values(c, kind, each, &out);
  return out;
}

// The Content-Length headers (each as sent) of a request.
std::vector<std::string> ContentLengths(MHD_Connection* c) {
  // Kept apart instead of joined as in Collect, so that OnRequest can compare the values one by
  // one.
  std::vector<std::string> out;
  auto each = [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
    if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) static_cast<std::vector<std::string>*>(cls)->push_back(value ? value : "");
    return MHD_YES;
  };
  MHD_get_connection_values(c, MHD_HEADER_KIND, each, &out);
  return out;
}

// One open connection, known from accept to close. The deadline (steady ms, 0: none) is when
// the request it is waiting for must have arrived whole.
struct Peer {
  int fd = -1;
  // Atomic because the event loops set it while the watch thread reads and clears it.
  std::atomic<int64_t> deadlineMs{0};
};

// One request on its way in.
struct Exchange {
  Clock::time_point began = Clock::now();  // the request line was in
  std::size_t uriBytes = 0;  // as sent, query included
  // Tells the first OnRequest call, which does the header checks, from the later ones.
  bool started = false;      // the headers are in
  // Stays null until the headers have passed every check.
  const Route* route = nullptr;
  std::string client;  // the client's address, once the headers are in
  std::string body;
  // Once set, whatever is left of the body is thrown away.
  bool answered = false;
  // A deferred route's answer, set by another thread before it resumes the connection.
  bool waiting = false;
  // Guards `ready` and `response`, which another thread fills in for a deferred route.
  std::mutex readyMutex;
  bool ready = false;
  HttpResponse response;
};

}  // namespace

// The library's callbacks receive a pointer to this object, so it must stay in place for as long
// as the daemon runs.
struct HttpServer::Impl {
  HttpLimits limits;
  Router router;
  LogSink log;
  // Ours only between Listen and Start; -1 once the daemon has taken the socket over.
  int listenFd = -1;
  MHD_Daemon* daemon = nullptr;

  // Every open connection, for the deadline watch.
  std::mutex peersMutex;
  // Guarded by peersMutex. OnConnection creates and deletes the entries; the set only refers to
  // them.
  std::unordered_set<Peer*> peers;
  std::thread watch;
  std::mutex watchMutex;
  std::condition_variable watchWake;
  bool watchStop = false;

  // The client's address, through a trusted proxy's X-Forwarded-For.
  std::string ClientOf(MHD_Connection* c) const {
    const std::string peer = RemoteAddress(c);
    // With no proxies configured the header is ignored and the socket's own address counts.
    if (limits.trustedProxies.empty()) return peer;
    const char* forwarded = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "X-Forwarded-For");
    return limits.trustedProxies.ClientAddress(peer, forwarded ? std::optional<std::string>(forwarded) : std::nullopt);
  }

  // Returns what OnConnection stored for this connection.
  static Peer* PeerOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info != nullptr ? static_cast<Peer*>(info->socket_context) : nullptr;
  }

  // Queues one reply and logs it. `close` is for requests whose body will not be read: the
  // leftover bytes must not be taken for the next request.
  MHD_Result Answer(MHD_Connection* c, Exchange& ex, const char* method, const char* url, const HttpResponse& res,
                    bool close) {
    ex.answered = true;
    // The library copies the body, since `res` is often a local that is gone before the bytes are
    // sent.
    MHD_Response* response =
        MHD_create_response_from_buffer(res.body.size(), const_cast<char*>(res.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, res.contentType.c_str());
    for (const auto& [name, value] : res.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    if (!limits.corsOrigin.empty()) {
      MHD_add_response_header(response, "Access-Control-Allow-Origin", limits.corsOrigin.c_str());
      MHD_add_response_header(response, "Access-Control-Expose-Headers", "Retry-After");
    }
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(res.status), response);
    // Gives up only our reference; a queued response is kept by the library until it has been
    // sent.
    MHD_destroy_response(response);
    if (queued == MHD_YES) {
      // Measured from the request line to the queueing of the answer, so it includes the wait for
      // a deferred route but not the sending.
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - ex.began).count();
      // Empty when the request was refused for its URI or header size, before the address was
      // worked out.
      const std::string client = ex.client.empty() ? ClientOf(c) : ex.client;
      if (limits.jsonLog)  // JSON's own escaping; the text is bounded as in the text form
        log(nlohmann::ordered_json{{"remote", client},
                                   {"method", Bounded(method, 16)},
                                   {"path", Bounded(url, 256)},
                                   {"status", res.status},
                                   {"bytes", res.body.size()},
                                   {"ms", std::round(ms * 1000) / 1000}}
                .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
      else
        log(fmt::format("{} \"{} {}\" {} {} {:.3f}ms", client, Printable(method, 16), Printable(url), res.status,
                        res.body.size(), ms));
    }
    return queued;
  }

  // Called several times for one request: first with the headers alone, then once for each piece
  // of the body, and finally with a size of 0. Returning MHD_YES without queueing an answer asks
  // for more; MHD_NO closes the connection.
  MHD_Result OnRequest(MHD_Connection* c, const char* url, const char* method, const char* data, size_t* size,
                       void** context) {
    auto* ex = static_cast<Exchange*>(*context);
    if (ex == nullptr) *context = ex = new Exchange;
    if (!ex->started) {  // the headers are in
      ex->started = true;
      // Moves from the idle timeout to the one for a stalled request. When both are equal there is
      // nothing to switch.
      if (limits.readTimeoutMs != limits.keepAliveTimeoutMs)
        MHD_set_connection_option(c, MHD_CONNECTION_OPTION_TIMEOUT, Seconds(limits.readTimeoutMs));
      // The cheap size checks come first, before the client's address or a route is looked up.
      if (ex->uriBytes > limits.maxUriBytes) return Answer(c, *ex, method, url, Router::Error(414), true);
      const MHD_ConnectionInfo* head = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
      // Without a callback the library only counts the headers.
      const int lines = MHD_get_connection_values(c, MHD_HEADER_KIND, nullptr, nullptr);
      if (lines > limits.maxHeaderLines || (head != nullptr && head->header_size > limits.maxHeaderBytes))
        return Answer(c, *ex, method, url, Router::Error(431), true);
      ex->client = ClientOf(c);
      const Router::Match match = router.Find(method, url);
      // One length or the other, once: anything else may be read another way by a proxy.
      const std::vector<std::string> lengths = ContentLengths(c);
      const bool chunked = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
      for (const std::string& l : lengths)
        if (l != lengths.front() || chunked) return Answer(c, *ex, method, url, Router::Error(400), true);
      // A declared body over the limit is refused before any of it is read; a request no route
      // takes is held to the router's own limit.
      const std::size_t maxBody = match.route != nullptr ? match.route->maxBodyBytes : router.maxBodyBytes();
      if (!lengths.empty()) {
        uint64_t declared = 0;
        const char* length = lengths.front().c_str();
        const auto end = length + lengths.front().size();
        // The whole text must be digits: "12abc" stops early, "+5" does not parse, and a number
        // beyond 64 bits sets an error. Each of them gets 400.
        const auto parsed = std::from_chars(length, end, declared);
        if (parsed.ec != std::errc() || parsed.ptr != end || lengths.front().empty())
          return Answer(c, *ex, method, url, Router::Error(400), true);
        if (declared > maxBody) return Answer(c, *ex, method, url, Router::Error(413), true);
      }
      // A browser's preflight for a path that exists but has no OPTIONS route of its own. An
      // unknown path still gets 404 below.
      if (match.route == nullptr && match.status == 405 && !limits.corsOrigin.empty() &&
          std::strcmp(method, "OPTIONS") == 0 &&
          MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Access-Control-Request-Method") != nullptr) {
        HttpResponse res;
        res.status = 204;
        res.headers.emplace_back("Access-Control-Allow-Methods", match.allow);
        res.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.headers.emplace_back("Access-Control-Max-Age", "600");
        // The body, if there is one, stays unread, so the connection cannot be kept.
        return Answer(c, *ex, method, url, res, HasBody(c));
      }
      if (match.route == nullptr) {
        HttpResponse res = Router::Error(match.status);
        // For a wrong method this names the ones the path does take.
        if (!match.allow.empty()) res.headers.emplace_back("Allow", match.allow);
        return Answer(c, *ex, method, url, res, HasBody(c));
      }
      // Accepted; nothing is queued yet, so the library goes on to read the body.
      ex->route = match.route;
      return MHD_YES;
    }
    if (ex->answered) {  // the rest of a refused body
      *size = 0;
      return MHD_YES;
    }
    if (ex->waiting) {  // resumed: the deferred answer is in
      HttpResponse res;
      {
        // The answer was stored by another thread, so it is taken out under the same lock.
        std::lock_guard lock(ex->readyMutex);
        if (!ex->ready) return MHD_YES;
        res = std::move(ex->response);
      }
      ex->waiting = false;
      return Answer(c, *ex, method, url, res, false);
    }
    // The check comes before the append, so the stored body never passes the limit: with 1000
    // bytes held and a limit of 1024, a piece of 100 closes the connection.
    if (*size != 0) {  // a piece of the body; an undeclared length is checked as it comes
      // Past the limit mid-way the library can no longer answer, and reading on to the end
      // could take any time: the connection is closed instead.
      if (ex->body.size() + *size > ex->route->maxBodyBytes) return MHD_NO;
      ex->body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    // The request is in whole, so its deadline is lifted; otherwise the watch could cut a client
    // that is only waiting for a slow answer.
    if (Peer* peer = PeerOf(c)) peer->deadlineMs.store(0, std::memory_order_relaxed);
    HttpRequest req;
    req.method = method;
    req.path = url;
    req.remoteAddress = ex->client;
    req.body = std::move(ex->body);
    // Copied and shared by the lookup functions, so the request stays readable on another thread
    // and when it is copied.
    auto headers = std::make_shared<const Values>(Collect(c, MHD_HEADER_KIND));
    auto args = std::make_shared<const Values>(Collect(c, MHD_GET_ARGUMENT_KIND));
    req.header = [headers](const std::string& name) -> std::optional<std::string> {
      auto it = headers->find(Lower(name));
      if (it == headers->end()) return std::nullopt;
      return it->second;
    };
    req.query = [args](const std::string& name) -> std::optional<std::string> {
      auto it = args->find(name);
      if (it == args->end()) return std::nullopt;
      return it->second;
    };
    if (ex->route->deferred) {
      // Marked and suspended before the route is called, because the answer may arrive from
      // another thread before `deferred` has even returned.
      ex->waiting = true;
      MHD_suspend_connection(c);
      Exchange* pending = ex;
      // To be called once. The lock is released before the connection resumes, and `pending` is
      // not touched afterwards: the event loop may answer and free the Exchange straight away.
      auto answer = [c, pending](HttpResponse res) {
        {
          std::lock_guard lock(pending->readyMutex);
          pending->response = std::move(res);
          pending->ready = true;
        }
        MHD_resume_connection(c);
      };
      try {
        // If the route throws, the connection would stay suspended for good, so it is answered
        // here with 500.
        ex->route->deferred(std::move(req), answer);
      } catch (...) {
        answer(Router::Error(500));
      }
      // `ex` may already be gone by now, so nothing after the hand-over reads it.
      return MHD_YES;
    }
    HttpResponse res;
    try {
      // Runs on the event loop, so the thread's other connections wait until it returns. Slow work
      // belongs in a deferred route.
      res = ex->route->handler(req);
    } catch (...) {
      res = Router::Error(500);
    }
    return Answer(c, *ex, method, url, res, false);
  }

  // Judged by the headers alone. The length is compared as text, so "00" counts as a body, which
  // costs no more than a closed connection.
  static bool HasBody(MHD_Connection* c) {
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return (length != nullptr && std::strcmp(length, "0") != 0) ||
           MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
  }

  // Called once the request line is in, before the headers.
  static void* OnUri(void*, const char* uri, MHD_Connection*) {
    // The returned pointer becomes the `context` that OnRequest and OnCompleted get for this
    // request. The length has to be taken here, while the query is still attached.
    auto* ex = new Exchange;
    ex->uriBytes = std::strlen(uri);
    return ex;
  }

  void OnCompleted(MHD_Connection* c, void** context, MHD_RequestTerminationCode code) {
    // Runs for failed requests too, so the Exchange is freed on every way out.
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
    if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK) return;  // closing anyway
    // The deadline for the next request on this connection starts now, so idle time counts towards
    // it. With the usual 10000 ms, the shorter idle timeout normally ends a silent connection
    // first.
    if (Peer* peer = PeerOf(c)) peer->deadlineMs.store(NowMs() + limits.requestTimeoutMs, std::memory_order_relaxed);
    if (limits.readTimeoutMs != limits.keepAliveTimeoutMs)
      MHD_set_connection_option(c, MHD_CONNECTION_OPTION_TIMEOUT, Seconds(limits.keepAliveTimeoutMs));
  }

  // The library calls this at the start and the end of a connection; the Peer lives exactly
  // between the two.
  void OnConnection(MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* peer = new Peer;
      const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
      peer->fd = info != nullptr ? info->connect_fd : -1;
      // The first request is timed from the moment the connection is accepted.
      peer->deadlineMs.store(NowMs() + limits.requestTimeoutMs, std::memory_order_relaxed);
      *context = peer;
      // Added only once its fields are set, since the watch may look at it right away.
      std::lock_guard lock(peersMutex);
      peers.insert(peer);
    } else if (auto* peer = static_cast<Peer*>(*context)) {
      // The library closes the socket only after this, so the watch never cuts a reused number.
      {
        // Removed under the lock before it is deleted. The watch holds the same lock for a whole
        // pass, so it cannot meet a freed Peer.
        std::lock_guard lock(peersMutex);
        peers.erase(peer);
      }
      delete peer;
      *context = nullptr;
    }
  }

  // The library's own timeout is for silence; a client that trickles a byte at a time is cut
  // here when its request is late as a whole. Shutting the socket down wakes its loop, which
  // then closes it.
  void Watch() {
    std::unique_lock wait(watchMutex);
    // Looks at the deadlines about every 50 ms, so a late request may last that much longer. The
    // loop ends as soon as watchStop is set.
    while (!watchWake.wait_for(wait, std::chrono::milliseconds(50), [this] { return watchStop; })) {
      const int64_t now = NowMs();
      std::lock_guard lock(peersMutex);
      for (Peer* peer : peers) {
        const int64_t deadline = peer->deadlineMs.load(std::memory_order_relaxed);
        if (deadline != 0 && now >= deadline && peer->fd >= 0) {
          // Cleared so that a connection is shut down once and not again on each pass until its
          // loop closes it.
          peer->deadlineMs.store(0, std::memory_order_relaxed);
          shutdown(peer->fd, SHUT_RDWR);
        }
      }
    }
  }
};

// Only stores its arguments; no socket or thread exists before Listen and Start.
HttpServer::HttpServer(HttpLimits limits, Router router, LogSink accessLog) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->router = std::move(router);
  impl_->log = std::move(accessLog);
}

HttpServer::~HttpServer() {
  Shutdown();
  // Only a socket that Start never handed over is still ours to close.
  if (impl_->listenFd >= 0) close(impl_->listenFd);
}

// A host name may resolve to several addresses; they are tried in order and the first that binds
// and listens is used, no others.
bool HttpServer::Listen(const std::string& host, int port, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    why = fmt::format("cannot listen on {}:{} ({})", host, port, gai_strerror(rc));
    return false;
  }
  int err = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    // No SO_REUSEPORT: a second copy on the same port must fail, not take half the traffic.
    const int yes = 1;
    // Lets a restarted server bind while connections of the previous run are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      sockaddr_storage bound{};
      socklen_t len = sizeof bound;
      // Asks for the address really bound, because port 0 lets the system pick one.
      getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
      port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
      impl_->listenFd = fd;
      freeaddrinfo(found);
      return true;
    }
    // Saved before close, which may change errno. After several failures the message gives the
    // last one.
    err = errno;
    close(fd);
  }
  freeaddrinfo(found);
  why = fmt::format("cannot listen on {}:{}{}", host, port, err != 0 ? fmt::format(" ({})", std::strerror(err)) : "");
  return false;
}

bool HttpServer::Start(std::string& why) {
  Impl& s = *impl_;
  if (s.listenFd < 0) {
    why = "not listening";
    return false;
  }
  if (s.daemon != nullptr) return true;
  // Lambdas without captures turn into the plain function pointers the library wants; the Impl
  // arrives through `cls`.
  auto onRequest = [](void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                      const char* data, size_t* size, void** context) {
    return static_cast<Impl*>(cls)->OnRequest(c, url, method, data, size, context);
  };
  auto onCompleted = [](void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode code) {
    static_cast<Impl*>(cls)->OnCompleted(c, context, code);
  };
  auto onConnection = [](void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
    static_cast<Impl*>(cls)->OnConnection(c, context, code);
  };
  // Named with their exact callback types, since the option list carries them as integers and the
  // compiler could not catch a wrong signature there.
  const MHD_RequestCompletedCallback completed = onCompleted;
  void* (*uri)(void*, const char*, MHD_Connection*) = &Impl::OnUri;
  const MHD_NotifyConnectionCallback connection = onConnection;
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_LISTEN_SOCKET, s.listenFd, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(Seconds(s.limits.readTimeoutMs)), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, s.limits.maxConnections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, s.limits.perIpConnections, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(s.limits.connectionMemoryBytes), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(completed), &s},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(connection), &s},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(uri), nullptr},
  };
  // The library accepts a pool size only above 1; with one thread the option is left out.
  if (s.limits.threads > 1) options.push_back({MHD_OPTION_THREAD_POOL_SIZE, s.limits.threads, nullptr});
  // The array needs its own end mark, besides the one that closes the argument list.
  options.push_back({MHD_OPTION_END, 0, nullptr});
  const MHD_AccessHandlerCallback handler = onRequest;
  // Cleared so that an old error is not given as the reason if the start fails.
  errno = 0;
  // The port argument is 0 because the listening socket is passed as an option. Suspend and resume
  // must be allowed here, or deferred routes could not wait.
  s.daemon = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, handler, &s,
                              MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
  if (s.daemon == nullptr) {
    why = fmt::format("cannot start serving{}", errno != 0 ? fmt::format(" ({})", std::strerror(errno)) : "");
    return false;
  }
  s.listenFd = -1;  // the daemon owns it now
  s.watchStop = false;
  s.watch = std::thread([&s] { s.Watch(); });
  return true;
}

// Does nothing when no daemon is running, so the destructor can call it after an explicit
// shutdown.
void HttpServer::Shutdown() {
  Impl& s = *impl_;
  if (s.daemon == nullptr) return;
  // Waits for the library's threads to end. Suspended connections must have been resumed by then,
  // which is why ApiServer::Run stops the workers and the leaderboard first.
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  {
    // Set under the mutex, so the change cannot fall between the watch's test and its sleep.
    std::lock_guard lock(s.watchMutex);
    s.watchStop = true;
  }
  s.watchWake.notify_all();
  s.watch.join();
}
