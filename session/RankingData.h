#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/Player.h"

// The local ranking, stored as compact JSON under "RankingData".
struct RankingData {
  // Longer names are not read back; the name comes from the store, which may hold anything.
  static constexpr size_t kMaxNameBytes = 256;

  std::vector<Player> players;

  // Names are written as valid UTF-8 (a bad byte becomes U+FFFD) of at most kMaxNameBytes, cut
  // between characters, so the text always reads back.
  std::string ToJson() const;
  // Empty text, malformed JSON or wrong field types give no record (logged when not empty).
  static std::optional<RankingData> FromJson(std::string_view text);
  // A name as ToJson writes it (and so as it reads back).
  static std::string StorableName(std::string_view name);
};
