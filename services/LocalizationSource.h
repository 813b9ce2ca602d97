#pragma once
#include <string>
#include <string_view>

#include "services/Locale.h"

// Anything that answers a text id in a language.
class LocalizationSource {
 public:
  virtual ~LocalizationSource() = default;
  virtual std::string GetString(std::string_view id, Locale locale) const = 0;
};
