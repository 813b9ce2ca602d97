/*
 * Turns the ranking into JSON text and back. Writing repairs names into valid UTF-8 of bounded
 * length; reading checks the text entry by entry and rejects the whole record at the first misfit,
 * so a partly read ranking is never returned.
 */
#include "session/RankingData.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` (no overlongs, no surrogates,
// nothing past U+10FFFF), or 0.
size_t SequenceLength(std::string_view s) {
  // Needs at least one byte; the loop in StorableName stops before passing an empty view.
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return 1;
  size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  // Keeps the lead byte's payload bits. For E2 82 AC, n is 3 and the mask 0x0F, so cp goes 0x2,
  // 0x82, 0x20AC.
  char32_t cp = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    const auto cc = static_cast<unsigned char>(s[i]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte form must reach, and
  // is refused.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string RankingData::StorableName(std::string_view name) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  while (!name.empty()) {
    const size_t n = SequenceLength(name);
    const std::string_view piece = n ? name.substr(0, n) : kReplacement;
    // Stops at the first piece that does not fit, even if a shorter one follows, so a cut name is
    // a prefix of the repaired one.
    if (out.size() + piece.size() > RankingData::kMaxNameBytes) break;
    out.append(piece);
    // A bad byte is skipped alone, so a good character right after it survives.
    name.remove_prefix(n ? n : 1);
  }
  return out;
}

std::string RankingData::ToJson() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Player& p : players) {
    nlohmann::ordered_json entry;
    entry["score"] = p.score;
    entry["name"] = StorableName(p.name);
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
    // Read wide first, so 2147483648 is refused below instead of being narrowed to another score.
    auto value = score->get<long long>();
    if (value < INT32_MIN || value > INT32_MAX) return reject("player score out of range");
    if (name->get_ref<const std::string&>().size() > kMaxNameBytes) return reject("player name too long");
    data.players.emplace_back(name->get<std::string>(), static_cast<int>(value));
  }
  return data;
}
