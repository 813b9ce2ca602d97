#pragma once
#include <optional>
#include <string>

// Token buckets kept where every server process sees them (the shared database), so N processes
// behind one proxy enforce one limit, not N. The database's clock refills them, so the machines'
// clocks need not agree.
class SharedLimits {
 public:
  virtual ~SharedLimits() = default;
  // Takes `amount` tokens from `key`'s bucket (`burst` at most, refilled at `perSecond`): true when
  // there were as many; nothing when the store could not be asked (the caller decides; the
  // request's own store calls then fail as well).
  virtual std::optional<bool> TakeToken(const std::string& key, double perSecond, double burst, double amount = 1) = 0;
  // Puts back what a take took, for work that was not done after all; false when the store could
  // not be asked.
  virtual bool GiveTokens(const std::string& key, double perSecond, double burst, double amount) = 0;
};
