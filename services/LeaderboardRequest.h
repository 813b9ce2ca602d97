#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Http.h"
#include "engine/Routine.h"

// One request to the leaderboard server on a scene object of its own ("[LeaderboardRequest]"),
// after an optional delay: JSON both ways, the player's token as a bearer token. The callback
// gets the status (0: no answer) and the body of a 2xx answer; it runs in a later frame, never
// inside Send.
class LeaderboardRequest : public engine::Component {
 public:
  using Done = std::function<void(long status, const std::string& body)>;
  static constexpr const char* OBJECT_NAME = "[LeaderboardRequest]";

  // False when there is no scene to run it in (the callback never runs then).
  static bool Send(std::string method, std::string path, std::string body, std::string bearer, Done done,
                   double delaySeconds = 0.0);
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine Run(std::string method, std::string url, std::string body, std::string bearer, Done done,
                      double delay);
  engine::HttpTransferId transfer_;
};
