#pragma once

// Base of the parameters a view receives when it is switched to; views cast to their own kind.
struct ViewParams {
  virtual ~ViewParams() = default;
};
