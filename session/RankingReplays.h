#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/Player.h"

// The replays of the local ranking's games, kept beside the ranking (whose stored shape stays as
// it is) as compact JSON under "RankingReplays":
// {"games":[{"score":1500,"name":"Player","replay":"U1dSAQ..."}]}. A ranking row finds its game by
// score and name; a row of an older store, or of a game that could not be recorded, has none.
struct RankingReplays {
  static constexpr const char* kStoreKey = "RankingReplays";
  static constexpr const char* kDamagedKey = "RankingReplaysDamaged";
  static constexpr size_t kMaxGames = 8;  // as many as the ranking holds

  struct Game {
    int score = 0;
    std::string name;    // as the ranking stores it
    std::string replay;  // Base64 of the encoded replay
  };
  std::vector<Game> games;  // the earliest kept first

  std::string ToJson() const;
  // Empty text gives no record; malformed text, too many games, a replay too long or one that
  // does not decode to its own score give none, logged.
  static std::optional<RankingReplays> FromJson(std::string_view text);

  // Keeps one game for each of the ranking's rows that has one (the earliest kept of equal score
  // and name) and drops the rest. True when anything went.
  bool KeepOnly(const std::vector<Player>& players);
  // Each row's game, in the rows' order; null for a row with none.
  std::vector<const Game*> ForRows(const std::vector<Player>& players) const;
};
