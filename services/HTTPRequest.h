#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Http.h"
#include "engine/Routine.h"
#include "services/URLRequest.h"

// The runner of one transfer: a scene object of its own ("[HTTPRequest]", kept across scene
// loads) whose routine starts the transfer, looks at it once a frame, fills the request's results,
// calls back and destroys the object. Several may be in flight at once. Only a 2xx answer is a
// success; every failure is logged once, as an error line, before the failure action runs.
class HTTPRequest : public engine::Component {
 public:
  static constexpr const char* OBJECT_NAME = "[HTTPRequest]";

  // Makes a new runner and starts the request on it.
  static void Send(std::shared_ptr<URLRequest> requestHandler, std::string_view method);
  // Starts the request on this runner.
  void Request(std::shared_ptr<URLRequest> requestHandler, std::string_view method);

  // Advances the HTTP client (once a frame however many runners there are), before the routines.
  void Update() override;
  // A runner destroyed mid-transfer cancels it; its callbacks never run.
  void OnDestroy() override;

 private:
  engine::Routine ProgressRequest(std::shared_ptr<URLRequest> request, std::string method);

  engine::HttpTransferId transfer_;
};
