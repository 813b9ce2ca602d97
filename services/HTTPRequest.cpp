#include "services/HTTPRequest.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Quoted.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

namespace {

// The address as a log line shows it: a user name and password in it are not written out.
std::string AddressForLog(std::string_view url) {
  std::string shown(url);
  const std::size_t scheme = shown.find("://");
  if (scheme != std::string::npos) {
    const std::size_t hostStart = scheme + 3;
    const std::size_t hostEnd = std::min(shown.find_first_of("/?#", hostStart), shown.size());
    const std::size_t at = shown.rfind('@', hostEnd);
    if (at != std::string::npos && at >= hostStart) shown.replace(hostStart, at - hostStart, "***");
  }
  return engine::Quoted(shown, engine::kQuotedPathLimit);
}

}  // namespace

void HTTPRequest::Send(std::shared_ptr<URLRequest> requestHandler, std::string_view method) {
  if (!requestHandler) return;
  engine::Scene* scene = engine::Scene::Active();
  if (scene == nullptr) {
    engine::Log::Error("[Network] No scene to run the request to " + requestHandler->fullURL);
    return;
  }
  engine::GameObject* runner = scene->CreateObject(OBJECT_NAME);
  scene->DontDestroyOnLoad(runner);
  runner->AddComponent<HTTPRequest>()->Request(std::move(requestHandler), method);
}

void HTTPRequest::Request(std::shared_ptr<URLRequest> requestHandler, std::string_view method) {
  if (!requestHandler) return;
  StartCoroutine(ProgressRequest(std::move(requestHandler), std::string(method)));
}

void HTTPRequest::Update() { engine::HttpClient::Current().Poll(); }

void HTTPRequest::OnDestroy() {
  if (transfer_) engine::HttpClient::Current().Release(transfer_);
  transfer_ = {};
}

engine::Routine HTTPRequest::ProgressRequest(std::shared_ptr<URLRequest> request, std::string method) {
  engine::HttpClient& http = engine::HttpClient::Current();
  request->Waiting();
  if (method == "POST") {
    std::vector<engine::HttpField> form;
    if (request->httpParams)
      for (const HttpParam& p : *request->httpParams) form.emplace_back(p.key, p.value.value_or(std::string()));
    transfer_ = http.PostForm(request->fullURL, form);
  } else {
    transfer_ = http.Get(request->fullURL);
  }
  // Even a transfer that failed at once reports in a later frame, never inside the caller's call.
  do {
    co_await engine::NextFrame();
  } while (http.State(transfer_) == engine::HttpState::Pending);

  // Take the outcome and let go of the transfer before calling back: a callback may destroy
  // this runner or the whole scene.
  const bool failed = http.State(transfer_) != engine::HttpState::Done;
  std::string error = http.Error(transfer_);
  std::string body = http.Body(transfer_);
  http.Release(transfer_);
  transfer_ = {};
  engine::Ref<engine::GameObject> self = gameObject();

  if (failed) {
    // One line for each failed request, whoever handles the failure.
    engine::Log::Error("[Network] " + method + " " + AddressForLog(request->fullURL) + " failed: " + engine::Printable(error));
    request->errorMessage = error;
    request->respondCode = 1;
    request->Failed(error);
  } else {
    request->respondCode = 0;
    request->respondByteArray.assign(body.begin(), body.end());
    request->respondText = std::move(body);
    request->Success();
  }
  if (self) engine::Destroy(self.get());
}
