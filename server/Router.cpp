/*
 * Matches a request to a route by scanning in the order routes were added, and builds the JSON
 * body of refusals. The path is tested before the method, and the first route passing both wins. A
 * match points into the router's own vector, so a route added later can invalidate it.
 */
#include "server/Router.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

const char* Reason(int status) {
  switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 409: return "conflict";
    case 422: return "unprocessable";
    case 429: return "too many requests";
    case 503: return "service unavailable";
    case 405: return "method not allowed";
    case 408: return "request timeout";
    case 413: return "payload too large";
    case 414: return "uri too long";
    case 416: return "range not satisfiable";
    case 431: return "request header fields too large";
    case 500: return "internal error";
    default: return "error";
  }
}

bool Answers(const Route& route, const std::string& method) {
  auto has = [&route](const std::string& m) {
    return std::find(route.methods.begin(), route.methods.end(), m) != route.methods.end();
  };
  return has(method) || (method == "HEAD" && has("GET"));
}

// A path ending in "/*" takes one more segment of any name (the route reads it from the path).
bool Covers(const std::string& pattern, const std::string& path) {
  if (pattern.size() < 2 || pattern.compare(pattern.size() - 2, 2, "/*") != 0) return pattern == path;
  const std::size_t stem = pattern.size() - 1;
  return path.size() > stem && path.compare(0, stem, pattern, 0, stem) == 0 && path.find('/', stem) == std::string::npos;
}

}  // namespace

Router::Match Router::Find(const std::string& method, const std::string& path) const {
  Match match;
  for (const Route& route : routes_) {
    if (!Covers(route.path, path)) continue;
    if (Answers(route, method)) {
      match.route = &route;
      match.status = 0;
      return match;
    }
    // The scan goes on after a wrong method, since another route may share the path: GET on one
    // and POST on the next give "GET, HEAD, POST". If a later route does match, this text stays
    // filled, so it means something only with 405.
    for (const std::string& m : route.methods) {
      if (!match.allow.empty()) match.allow += ", ";
      match.allow += m;
      if (m == "GET") match.allow += ", HEAD";
    }
    match.status = 405;
  }
  // Still 0 here means no path matched, as a full match has already returned.
  if (match.status == 0) match.status = 404;
  return match;
}

std::string Router::ErrorBody(int status) {
  nlohmann::ordered_json body;
  body["code"] = 1;
  body["error"] = Reason(status);
  return body.dump();
}

HttpResponse Router::Error(int status) {
  HttpResponse response;
  response.status = status;
  response.body = ErrorBody(status);
  return response;
}
