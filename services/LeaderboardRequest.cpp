/*
 * Runs one HTTP exchange on a throwaway scene object: Send builds the URL and starts Run, Update
 * polls the client so the transfer advances, and Run reports the outcome, then destroys the
 * object.
 */
#include "services/LeaderboardRequest.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "services/GameConfig.h"

bool LeaderboardRequest::Send(std::string method, std::string path, std::string body, std::string bearer, Done done,
                              double delaySeconds) {
  engine::Scene* scene = engine::Scene::Active();
  if (!scene) return false;
  std::string url = GameConfig::API_BASE_URL();
  // Drops one of two meeting slashes: a base ending in "/" plus "/v1/games" would otherwise
  // contain "//v1".
  if (!url.empty() && url.back() == '/' && !path.empty() && path.front() == '/') url.pop_back();
  url += path;
  engine::GameObject* runner = scene->CreateObject(OBJECT_NAME);
  scene->DontDestroyOnLoad(runner);
  auto* request = runner->AddComponent<LeaderboardRequest>();
  request->StartCoroutine(
      request->Run(std::move(method), std::move(url), std::move(body), std::move(bearer), std::move(done), delaySeconds));
  return true;
}

void LeaderboardRequest::Update() { engine::HttpClient::Current().Poll(); }

void LeaderboardRequest::OnDestroy() {
  if (transfer_) engine::HttpClient::Current().Release(transfer_);
  transfer_ = {};
}

engine::Routine LeaderboardRequest::Run(std::string method, std::string url, std::string body, std::string bearer,
                                        Done done, double delay) {
  if (delay > 0) co_await engine::WaitForSecondsRealtime(delay);
  engine::HttpClient& http = engine::HttpClient::Current();
  transfer_ = http.SendJson(method, url, body, bearer);
  // Waits a frame before the first check, so even a transfer that fails at once is reported after
  // Send has returned.
  do {
    co_await engine::NextFrame();
  } while (http.State(transfer_) == engine::HttpState::Pending);
  const bool ok = http.State(transfer_) == engine::HttpState::Done;
  // Done without a code counts as 200, which leaves 0 to mean no answer; a failed transfer keeps
  // the server's code, such as 409.
  const long status = ok ? (http.StatusCode(transfer_) ? http.StatusCode(transfer_) : 200) : http.StatusCode(transfer_);
  std::string answer = ok ? http.Body(transfer_) : std::string();
  if (!ok && status == 0) engine::Log::Info("Leaderboard: no answer from " + url + ": " + http.Error(transfer_));
  http.Release(transfer_);
  // Cleared before the callback so that OnDestroy does not release the transfer a second time.
  transfer_ = {};
  // The callback may destroy this object, so the reference is tested before Destroy.
  engine::Ref<engine::GameObject> self = gameObject();
  if (done) done(status, answer);
  if (self) engine::Destroy(self.get());
}
