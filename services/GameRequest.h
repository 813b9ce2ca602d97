#pragma once
#include <optional>
#include <string>
#include <vector>

#include "services/HttpMethod.h"
#include "services/URLBuilder.h"
#include "services/URLRequest.h"

// The front end of the request layer: prefixes the API base URL, attaches Client's network hooks
// and sends only when the device reports network reachability.
class GameRequest {
 public:
  // Decides only whether the no-network hook is called; Normal and Retry behave alike.
  enum class Mode : int32_t { Silent = 0, Normal = 1, Retry = 2 };
  // Returned by the request calls; carries nothing.
  struct Result {};

  static inline std::string lastRequestURL;
  static inline std::vector<std::string> postParamFilter;

  // `onFailed` empty: the default failure action (Client::NetworkFailed).
  static Result Request(const std::string& path, HttpMethod httpMethod, std::optional<HttpParams> params,
                        URLRequest::Callback onSuccess, URLRequest::Callback onFailed, Mode mode);
  // As Request, with no waiting action; its default failure action also logs the error text.
  static Result RequestWithoutWaiting(const std::string& path, HttpMethod httpMethod,
                                      std::optional<HttpParams> params, URLRequest::Callback onSuccess,
                                      URLRequest::Callback onFailed, Mode mode);

 private:
  static Result Dispatch(const std::string& path, HttpMethod httpMethod, std::optional<HttpParams> params,
                         URLRequest::Callback onSuccess, URLRequest::Callback onFailed,
                         URLRequest::Action onWaiting, Mode mode);
};
