#include "session/TableData.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/Log.h"

std::string TableData::ToJson() const {
  nlohmann::ordered_json cells = nlohmann::ordered_json::array();
  for (const Location& l : locations) {
    nlohmann::ordered_json cell;
    cell["x"] = l.x;
    cell["y"] = l.y;
    cells.push_back(std::move(cell));
  }
  nlohmann::ordered_json root;
  root["locations"] = std::move(cells);
  root["score"] = score;
  root["nextTile"] = static_cast<int>(nextTile);
  root["curTile"] = static_cast<int>(curTile);
  root["AutoLevelUp"] = AutoLevelUp;
  root["speedLevel"] = speedLevel;
  root["curScoreLevelUp"] = curScoreLevelUp;
  return root.dump();
}

namespace {
bool ReadInt(const nlohmann::json& object, const char* key, int& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return false;
  auto v = it->get<long long>();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace

std::optional<TableData> TableData::FromJson(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto root = nlohmann::json::parse(text, nullptr, false);
  auto reject = [](const char* why) {
    engine::Log::Error(std::string("TableData rejected: ") + why);
    return std::nullopt;
  };
  if (root.is_discarded() || !root.is_object()) return reject("not a JSON object");
  TableData data;
  auto cells = root.find("locations");
  if (cells == root.end() || !cells->is_array()) return reject("no locations list");
  for (const auto& cell : *cells) {
    Location l;
    if (!cell.is_object() || !ReadInt(cell, "x", l.x) || !ReadInt(cell, "y", l.y)) return reject("bad location");
    data.locations.push_back(l);
  }
  int next = 0, cur = 0;
  if (!ReadInt(root, "score", data.score) || !ReadInt(root, "nextTile", next) || !ReadInt(root, "curTile", cur) ||
      !ReadInt(root, "AutoLevelUp", data.AutoLevelUp) || !ReadInt(root, "speedLevel", data.speedLevel) ||
      !ReadInt(root, "curScoreLevelUp", data.curScoreLevelUp))
    return reject("a number field is missing or not an integer");
  // Piece kinds are checked where they are used, so a damaged kind still restores the board.
  data.nextTile = static_cast<TileType>(next);
  data.curTile = static_cast<TileType>(cur);
  return data;
}
