#include "services/Client.h"

#include "engine/Device.h"
#include "engine/Log.h"
#include "services/DataManager.h"
#include "services/GameRequest.h"
#include "services/RateConfigJSON.h"
#include "services/RespondChecker.h"

void Client::Start() { GetConfig(nullptr); }

void Client::GetConfig(std::function<void()> /*onSuccess*/) {
  GameRequest::Request(
      "stackwell", HttpMethod::GET, std::nullopt,
      [](URLRequest& request) {
        RespondChecker::Validate<RateConfigJSON>(request, [](int32_t code, const RateConfigJSON* config) {
          // A readable answer saying it failed: told once like every other failed request.
          if (code == 1 && config != nullptr)
            engine::Log::Info("[Network] The server answered code 1 (failed); the remote flag stays as it was");
          if (code != 0 || config == nullptr) return;
          DataManager::instance()->IsEnableRequestRate(config->data);
        });
      },
      nullptr, GameRequest::Mode::Normal);
}

bool Client::IsConnectToInternet() { return engine::Device::ConnectedToInternet(); }

void Client::NetworkNotAvailable(URLRequest& /*request*/) { ++hookCalls_[kNotAvailable]; }
void Client::NetworkWaiting() { ++hookCalls_[kWaiting]; }
void Client::NetworkComplete() { ++hookCalls_[kComplete]; }
void Client::NetworkFailed(URLRequest& /*request*/) { ++hookCalls_[kFailed]; }
