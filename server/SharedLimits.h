#pragma once
#include <optional>
#include <string>

// Token buckets kept where every server process sees them (the shared database), so N processes
// behind one proxy enforce one limit, not N. The database's clock refills them, so the machines'
// clocks need not agree.
class SharedLimits {
 public:
  virtual ~SharedLimits() = default;
  // Takes a token from `key`'s bucket (`burst` at most, refilled at `perSecond`): true when there
  // was one; nothing when the store could not be asked (the caller decides; the request's own
  // store calls then fail as well).
  virtual std::optional<bool> TakeToken(const std::string& key, double perSecond, double burst) = 0;
};
