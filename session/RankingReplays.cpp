/*
 * Writes the kept games as JSON, reads them back, and pairs them with ranking rows. A pair needs
 * the same score and the same name in its stored form, and a game serves at most one row. Reading
 * is all or nothing: each replay must decode, and the first bad entry rejects the whole record.
 */
#include "session/RankingReplays.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "replay/GameReplay.h"
#include "session/RankingData.h"

namespace {
// The Base64 text of the longest replay the game records.
constexpr size_t kMaxReplayText = (ReplayLimits{}.maxBytes + 2) / 3 * 4;

bool SameRow(const RankingReplays::Game& game, const Player& player) {
  // The row's name is put in stored form first; a name with bad bytes or over the length limit
  // would otherwise never match its own game.
  return game.score == player.score && game.name == RankingData::StorableName(player.name);
}
}  // namespace

std::string RankingReplays::ToJson() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Game& g : games) {
    nlohmann::ordered_json entry;
    entry["score"] = g.score;
    entry["name"] = RankingData::StorableName(g.name);
    entry["replay"] = g.replay;
    list.push_back(std::move(entry));
  }
  nlohmann::ordered_json root;
  root["games"] = std::move(list);
  return root.dump();
}

std::optional<RankingReplays> RankingReplays::FromJson(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto reject = [](const std::string& why) {
    engine::Log::Error("RankingReplays rejected: " + why);
    return std::nullopt;
  };
  auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return reject("not a JSON object");
  auto it = root.find("games");
  if (it == root.end() || !it->is_array()) return reject("no games list");
  if (it->size() > kMaxGames) return reject("more than eight games");
  RankingReplays data;
  for (const auto& entry : *it) {
    if (!entry.is_object()) return reject("a game is not an object");
    auto score = entry.find("score");
    auto name = entry.find("name");
    auto replay = entry.find("replay");
    if (score == entry.end() || !score->is_number_integer()) return reject("a game's score is not an integer");
    const auto value = score->get<long long>();
    if (value < INT32_MIN || value > INT32_MAX) return reject("a game's score is out of range");
    if (name == entry.end() || !name->is_string() ||
        name->get_ref<const std::string&>().size() > RankingData::kMaxNameBytes)
      return reject("a game's name is not a string of at most 256 bytes");
    if (replay == entry.end() || !replay->is_string() || replay->get_ref<const std::string&>().size() > kMaxReplayText)
      return reject("a game's replay is not a string of a replay's length");
    Game game{static_cast<int>(value), name->get<std::string>(), replay->get<std::string>()};
    std::string why;
    const auto bytes = Base64Decode(game.replay);
    // DecodeReplay is not reached when the Base64 is bad, so `why` stays empty then and the
    // message below names Base64 instead.
    const auto decoded = bytes ? DecodeReplay(*bytes, ReplayLimits{}, why) : std::nullopt;
    if (!decoded) return reject("a game's replay does not decode (" + (bytes ? why : std::string("Base64")) + ")");
    // Rows find games by score, so a replay ending on another score would be shown for a result it
    // does not hold.
    if (decoded->score != game.score) return reject("a game's replay ends with another score");
    data.games.push_back(std::move(game));
  }
  return data;
}

// Each row claims the first unclaimed match. With two equal rows and three equal games, the first
// two games stay and the third goes.
bool RankingReplays::KeepOnly(const std::vector<Player>& players) {
  std::vector<bool> keep(games.size(), false);
  for (const Player& p : players)
    for (size_t i = 0; i < games.size(); ++i)
      if (!keep[i] && SameRow(games[i], p)) {
        keep[i] = true;
        break;
      }
  std::vector<Game> kept;
  for (size_t i = 0; i < games.size(); ++i)
    if (keep[i]) kept.push_back(std::move(games[i]));
  // Compared before the assignment below replaces the old list; moving the entries out left its
  // size unchanged.
  const bool dropped = kept.size() != games.size();
  games = std::move(kept);
  return dropped;
}

// The pointers lead into `games` and hold only until that list is changed. Two equal rows with one
// matching game give the game to the first row and null to the second.
std::vector<const RankingReplays::Game*> RankingReplays::ForRows(const std::vector<Player>& players) const {
  std::vector<const Game*> rows(players.size(), nullptr);
  std::vector<bool> taken(games.size(), false);
  for (size_t r = 0; r < players.size(); ++r)
    for (size_t i = 0; i < games.size(); ++i)
      if (!taken[i] && SameRow(games[i], players[r])) {
        taken[i] = true;
        rows[r] = &games[i];
        break;
      }
  return rows;
}
