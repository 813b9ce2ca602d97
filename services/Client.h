#pragma once
#include <array>
#include <functional>

#include "services/SingletonMono.h"
#include "services/URLRequest.h"

// Fetches the remote configuration once at start. Present in the start scene for that alone:
// nobody asks for it through instance(). Also holds the request layer's network hooks, which do
// nothing visible (a failed fetch keeps the stored flag).
class Client : public SingletonMono<Client> {
 public:
  void Start() override;

  // Sends the configuration request; its argument is ignored.
  void GetConfig(std::function<void()> onSuccess);

  // Any network reachability; the request layer sends nothing without it.
  static bool IsConnectToInternet();

  static void NetworkNotAvailable(URLRequest& request);
  static void NetworkWaiting();
  static void NetworkComplete();
  static void NetworkFailed(URLRequest& request);

 private:
  friend struct ClientProbe;  // tests see which hooks ran
  enum Hook { kNotAvailable, kWaiting, kComplete, kFailed, kHookCount };
  static inline std::array<int, kHookCount> hookCalls_{};
};
