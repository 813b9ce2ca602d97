#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "server/Router.h"

// The leaderboard's answers: JSON never cached, a refusal as {"code": 1, "error": why}.
inline HttpResponse JsonAnswer(int status, const nlohmann::ordered_json& body) {
  HttpResponse res;
  res.status = status;
  res.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  res.headers.emplace_back("Cache-Control", "no-store");
  return res;
}

inline HttpResponse RefusalAnswer(int status, const std::string& why) {
  return JsonAnswer(status, {{"code", 1}, {"error", why}});
}
