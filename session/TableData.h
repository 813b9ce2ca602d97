#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/Location.h"
#include "board/TileType.h"

// The saved game, stored as compact JSON under "TableData".
struct TableData {
  static constexpr size_t kMaxCells = 250;

  std::vector<Location> locations;
  int score = 0;
  TileType nextTile = TileType::L;
  TileType curTile = TileType::L;
  int AutoLevelUp = 0;
  int speedLevel = 0;
  int curScoreLevelUp = 0;

  TableData() = default;
  TableData(int AutoLevelUp_, int speedLevel_, int curScoreLevelUp_, std::vector<Location> locations_, int score_,
            TileType curTile_, TileType nextTile_)
      : locations(std::move(locations_)),
        score(score_),
        nextTile(nextTile_),
        curTile(curTile_),
        AutoLevelUp(AutoLevelUp_),
        speedLevel(speedLevel_),
        curScoreLevelUp(curScoreLevelUp_) {}

  std::string ToJson() const;
  // Empty text gives no record; malformed text or fields of the wrong type give none, logged.
  static std::optional<TableData> FromJson(std::string_view text);
};
