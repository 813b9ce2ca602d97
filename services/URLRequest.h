#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/HttpMethod.h"
#include "services/URLBuilder.h"

// One request to the API server: its parameters, callbacks and, after its runner called back, the
// results. It is shared with its runner for the length of one transfer (make it with Make, or hold
// it in a shared_ptr before Send).
class URLRequest : public std::enable_shared_from_this<URLRequest> {
 public:
  using Callback = std::function<void(URLRequest&)>;
  using Action = std::function<void()>;

  HttpMethod _method = HttpMethod::GET;
  std::string errorMessage;
  std::optional<HttpParams> httpParams;
  int32_t attempt = 0;
  Callback onFailed;
  Callback onSuccess;
  Action onWaiting;
  std::vector<uint8_t> respondByteArray;
  int32_t respondCode = 0;
  std::string respondText;
  std::string URL;
  std::string fullURL;
  // Recorded by Send; the transfer's own limits are the HTTP client's.
  int32_t timeoutTrigger = 60000;
  int32_t waitingTrigger = 1000;

  URLRequest(std::string url, Callback success, Callback failed, Action waiting);
  static std::shared_ptr<URLRequest> Make(std::string url, Callback success, Callback failed, Action waiting);

  URLRequest& WithParam(HttpMethod _httpMethod, std::optional<HttpParams> _params);

  void Send();
  void Send(int32_t _waitingTrigger, int32_t _timeoutTrigger);

  void Success();
  void Failed(const std::string& error);
  void Waiting();
};
