/*
 * Holds a request's settings, starts its transfer and relays the outcome to the caller's
 * callbacks. Send composes the address and passes shared ownership to HTTPRequest; Success, Failed
 * and Waiting each call their callback if one was set.
 */
#include "services/URLRequest.h"

#include "engine/Log.h"
#include "services/HTTPRequest.h"

URLRequest::URLRequest(std::string url, Callback success, Callback failed, Action waiting)
    : onFailed(std::move(failed)), onSuccess(std::move(success)), onWaiting(std::move(waiting)), URL(std::move(url)) {}

std::shared_ptr<URLRequest> URLRequest::Make(std::string url, Callback success, Callback failed, Action waiting) {
  return std::make_shared<URLRequest>(std::move(url), std::move(success), std::move(failed), std::move(waiting));
}

URLRequest& URLRequest::WithParam(HttpMethod _httpMethod, std::optional<HttpParams> _params) {
  _method = _httpMethod;
  httpParams = std::move(_params);
  return *this;
}

void URLRequest::Send() { Send(waitingTrigger, timeoutTrigger); }

void URLRequest::Send(int32_t _waitingTrigger, int32_t _timeoutTrigger) {
  ++attempt;
  // Rebuilt from URL on every send, so a repeated GET does not gather a second query string.
  fullURL = URL;
  // A POST carries its parameters in the body.
  if (_method == HttpMethod::GET) fullURL += URLBuilder::BuildQuery(httpParams, true);
  waitingTrigger = _waitingTrigger;
  timeoutTrigger = _timeoutTrigger;
  // With no shared_ptr owning the request this yields null, where shared_from_this would throw.
  std::shared_ptr<URLRequest> self = weak_from_this().lock();
  if (!self) {
    // The runner outlives this call; it must share the request, not point at a stack copy.
    engine::Log::Error("[Network] Request to " + fullURL + " is not shared; not sent");
    return;
  }
  HTTPRequest::Send(std::move(self), HttpMethodName(_method));
}

void URLRequest::Success() {
  if (onSuccess) onSuccess(*this);
}

void URLRequest::Failed(const std::string& error) {
  // Code and message are set before the callback runs, so it can read both from the request.
  respondCode = -1;
  errorMessage = error;
  if (onFailed) onFailed(*this);
}

void URLRequest::Waiting() {
  if (onWaiting) onWaiting();
}
