#pragma once
#include <string>
#include <string_view>

#include "services/ZRLocale.h"

// Anything that answers a text id in a language.
class IZRLocalizationSource {
 public:
  virtual ~IZRLocalizationSource() = default;
  virtual std::string GetString(std::string_view id, ZRLocale locale) const = 0;
};
