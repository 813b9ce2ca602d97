#pragma once
#include <string>
#include <string_view>

#include "services/Singleton.h"

// The one entry point labels ask for their texts.
class LocalizationManager : public Singleton<LocalizationManager> {
 public:
  // The text of `id` in the chosen language, line-break marks turned into newlines; "" until
  // the table is loaded, and for an id it does not hold.
  std::string GetString(std::string_view id) const;

  static constexpr std::string_view kNewLine = "\n";
};
