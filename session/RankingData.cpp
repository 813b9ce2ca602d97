#include "session/RankingData.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"

std::string RankingData::ToJson() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Player& p : players) {
    nlohmann::ordered_json entry;
    entry["score"] = p.score;
    entry["name"] = p.name;
    list.push_back(std::move(entry));
  }
  nlohmann::ordered_json root;
  root["players"] = std::move(list);
  return root.dump();
}

std::optional<RankingData> RankingData::FromJson(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto root = nlohmann::json::parse(text, nullptr, false);
  auto reject = [](const char* why) {
    engine::Log::Error(std::string("RankingData rejected: ") + why);
    return std::nullopt;
  };
  if (root.is_discarded() || !root.is_object()) return reject("not a JSON object");
  auto it = root.find("players");
  if (it == root.end() || !it->is_array()) return reject("no players list");
  if (it->size() > 8) return reject("more than eight players");
  RankingData data;
  for (const auto& entry : *it) {
    if (!entry.is_object()) return reject("player is not an object");
    auto score = entry.find("score");
    auto name = entry.find("name");
    if (score == entry.end() || !score->is_number_integer()) return reject("player score is not an integer");
    if (name == entry.end() || !name->is_string()) return reject("player name is not a string");
    auto value = score->get<long long>();
    if (value < INT32_MIN || value > INT32_MAX) return reject("player score out of range");
    if (name->get_ref<const std::string&>().size() > 256) return reject("player name too long");
    data.players.emplace_back(name->get<std::string>(), static_cast<int>(value));
  }
  return data;
}
