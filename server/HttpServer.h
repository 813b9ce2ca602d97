#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/Router.h"
#include "server/TrustedProxies.h"

// What one server holds against hostile clients. Times the library keeps in whole seconds are
// rounded up.
struct HttpLimits {
  int threads = 8;                 // event-loop threads, each serving many connections
  int readTimeoutMs = 5000;        // a request that stalls this long mid-way is dropped
  int keepAliveTimeoutMs = 2000;   // an idle kept-alive connection is closed after this
  int requestTimeoutMs = 10000;    // a whole request must arrive within this of the connection being
                                   // ready for it (accepted, or the previous answer sent)
  int maxConnections = 16384;      // open connections in all; beyond, new ones are closed at once
  int perIpConnections = 64;       // open connections from one address; 0: no cap
  std::size_t maxUriBytes = 8 * 1024;      // the request target, query included; beyond: 414
  std::size_t maxHeaderBytes = 16 * 1024;  // request line and headers together; beyond: 431
  int maxHeaderLines = 100;
  // Each connection's buffer; the request line and headers must fit in it with room to spare,
  // or the library itself answers 431. It is zeroed after every request, so a kept-alive
  // connection keeps all of it resident: 9 KiB holds 10,000 idle connections in about 100 MB
  // and admits about 8 KiB of headers (32 KiB would admit the full 16 KiB).
  std::size_t connectionMemoryBytes = 9 * 1024;
  // Pages of other origins that may call the API from a browser (the web build's ?api=): sent as
  // Access-Control-Allow-Origin, and a preflight (OPTIONS with Access-Control-Request-Method) on a known path is answered.
  // Safe as "*": the API takes no cookies, only a bearer token the page holds. Empty: none.
  std::string corsOrigin = "*";
  // Peers whose X-Forwarded-For names the client (the proxy in front); none by default.
  TrustedProxies trustedProxies;
  // Access lines as JSON objects (see ServerLog) rather than text.
  bool jsonLog = false;
};

// An HTTP/1.1 server on GNU libmicrohttpd: epoll loops on a few threads, the limits above, a
// Router for the answers and one access-log line per answered request (client address, request,
// status, body bytes, milliseconds from the request line to the answer; the log adds the time).
// A request whose length is ambiguous (Content-Length twice with different values, or with
// Transfer-Encoding) is refused 400 and its connection closed: a proxy in front may read it
// otherwise and see a second request in its body.
class HttpServer {
 public:
  using LogSink = std::function<void(const std::string&)>;

  HttpServer(HttpLimits limits, Router router, LogSink accessLog);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Opens the listening socket (port 0: any free one); false with the reason.
  bool Listen(const std::string& host, int port, std::string& why);
  int port() const { return port_; }
  // Starts serving on the listening socket; false with the reason.
  bool Start(std::string& why);
  // Closes the listening socket and every connection once the requests being handled are done.
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};
