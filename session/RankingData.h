#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/Player.h"

// The local ranking, stored as compact JSON under "RankingData".
struct RankingData {
  std::vector<Player> players;

  std::string ToJson() const;
  // Empty text, malformed JSON or wrong field types give no record (logged when not empty).
  static std::optional<RankingData> FromJson(std::string_view text);
};
