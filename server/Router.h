#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One request as a route sees it: the whole body has arrived and is within the route's limit.
struct HttpRequest {
  std::string method;
  std::string path;  // decoded, without the query
  std::string remoteAddress;  // the client's: the peer's, or X-Forwarded-For's from a trusted proxy
  std::string body;
  // Header and query lookups, filled in by the server (absent: not sent).
  std::function<std::optional<std::string>(const std::string&)> header;
  std::function<std::optional<std::string>(const std::string&)> query;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

// A path, the methods it answers and the largest body it takes. GET also answers HEAD.
struct Route {
  std::string path;
  std::vector<std::string> methods;
  std::size_t maxBodyBytes = 0;
  std::function<HttpResponse(const HttpRequest&)> handler;
  // Instead of `handler`: answers later, from any thread, by calling `answer` exactly once. The
  // connection waits without holding its event loop (slow work: a replay's verification).
  std::function<void(HttpRequest request, std::function<void(HttpResponse)> answer)> deferred;
};

// Exact paths, or a stem and one segment ("/v1/games/*"). Unknown path: 404 whatever the method; known path, other method: 405 with the
// methods it does answer.
class Router {
 public:
  struct Match {
    const Route* route = nullptr;  // set when status is 0
    int status = 0;
    std::string allow;  // for 405
  };

  explicit Router(std::size_t maxBodyBytes = 0) : maxBodyBytes_(maxBodyBytes) {}
  void Add(Route route) { routes_.push_back(std::move(route)); }
  // The body limit of a request no route takes (it is answered 404 or 405 once read).
  std::size_t maxBodyBytes() const { return maxBodyBytes_; }
  Match Find(const std::string& method, const std::string& path) const;
  // The JSON error body every refusal carries: {"code":1,"error":"<reason>"}.
  static std::string ErrorBody(int status);
  static HttpResponse Error(int status);

 private:
  std::vector<Route> routes_;
  std::size_t maxBodyBytes_;
};
