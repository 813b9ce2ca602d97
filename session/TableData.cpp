/*
 * Writes a saved game as JSON and reads it back under strict checks. ToJson stores piece kinds as
 * plain integers; FromJson reads the cells first and the number fields next, tests their ranges,
 * and converts the piece kinds last. The first failure is logged and gives no record, so a caller
 * never receives a half-filled game.
 */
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
// Leaves out unchanged when it returns false. A number written as 3.0 is refused, because the JSON
// library holds it as a float.
bool ReadInt(const nlohmann::json& object, const char* key, int& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return false;
  auto v = it->get<long long>();
  // Checked before the cast: 2147483648 is a valid JSON integer but does not fit the 32-bit field.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace

std::optional<TableData> TableData::FromJson(std::string_view text) {
  // No save yet is an ordinary case, so it returns without the error line that reject writes.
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
  // Every cell of the logical board at most once; more cannot come from a real game.
  if (cells->size() > kMaxCells) return reject("more cells than the board holds");
  for (const auto& cell : *cells) {
    Location l;
    if (!cell.is_object() || !ReadInt(cell, "x", l.x) || !ReadInt(cell, "y", l.y)) return reject("bad location");
    // Columns 0 to 9 and rows 0 to 24 make 10 times 25 cells, the 250 of kMaxCells. A change to
    // the board size has to touch both.
    if (l.x < 0 || l.x > 9 || l.y < 0 || l.y > 24) return reject("a cell lies outside the board");
    data.locations.push_back(l);
  }
  // Piece kinds are held as int until their range is known, so no TileType is ever made from a
  // number outside 0 to 6.
  int next = 0, cur = 0;
  if (!ReadInt(root, "score", data.score) || !ReadInt(root, "nextTile", next) || !ReadInt(root, "curTile", cur) ||
      !ReadInt(root, "AutoLevelUp", data.AutoLevelUp) || !ReadInt(root, "speedLevel", data.speedLevel) ||
      !ReadInt(root, "curScoreLevelUp", data.curScoreLevelUp))
    return reject("a number field is missing or not an integer");
  if (next < 0 || next > 6 || cur < 0 || cur > 6) return reject("a piece kind is not one of the seven");
  if (data.speedLevel < 1 || data.speedLevel > 20) return reject("the speed level is outside 1..20");
  // One landing's surplus can exceed a threshold, but never two of the largest (22000 each).
  if (data.curScoreLevelUp < 0 || data.curScoreLevelUp > 44000) return reject("the level-up progress is out of range");
  if (data.score < 0) return reject("the score is negative");
  data.nextTile = static_cast<TileType>(next);
  data.curTile = static_cast<TileType>(cur);
  return data;
}
