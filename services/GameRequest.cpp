#include "services/GameRequest.h"

#include <utility>

#include "engine/Log.h"
#include "services/Client.h"
#include "services/GameConfig.h"

namespace {

void DefaultFailed(URLRequest& request) { Client::NetworkFailed(request); }

void DefaultFailedLogged(URLRequest& request) {
  engine::Log::Info(request.errorMessage);
  Client::NetworkFailed(request);
}

}  // namespace

GameRequest::Result GameRequest::Dispatch(const std::string& path, HttpMethod httpMethod,
                                          std::optional<HttpParams> params, URLRequest::Callback onSuccess,
                                          URLRequest::Callback onFailed, URLRequest::Action onWaiting,
                                          Mode mode) {
  Result result;
  const std::string url = GameConfig::API_BASE_URL() + path;
  lastRequestURL = url;
  auto request = URLRequest::Make(url, std::move(onSuccess), std::move(onFailed), std::move(onWaiting));
  request->WithParam(httpMethod, std::move(params));
  // No server set (a page served without one): as if offline, and nothing is sent.
  if (Client::IsConnectToInternet() && !GameConfig::API_BASE_URL().empty()) {
    request->Send(request->waitingTrigger, request->timeoutTrigger);
  } else if (mode != Mode::Silent) {
    Client::NetworkNotAvailable(*request);
  }
  return result;
}

GameRequest::Result GameRequest::Request(const std::string& path, HttpMethod httpMethod,
                                         std::optional<HttpParams> params, URLRequest::Callback onSuccess,
                                         URLRequest::Callback onFailed, Mode mode) {
  if (!onFailed) onFailed = &DefaultFailed;
  return Dispatch(path, httpMethod, std::move(params), std::move(onSuccess), std::move(onFailed),
                  [] { Client::NetworkWaiting(); }, mode);
}

GameRequest::Result GameRequest::RequestWithoutWaiting(const std::string& path, HttpMethod httpMethod,
                                                       std::optional<HttpParams> params,
                                                       URLRequest::Callback onSuccess, URLRequest::Callback onFailed,
                                                       Mode mode) {
  if (!onFailed) onFailed = &DefaultFailedLogged;
  return Dispatch(path, httpMethod, std::move(params), std::move(onSuccess), std::move(onFailed), nullptr, mode);
}
