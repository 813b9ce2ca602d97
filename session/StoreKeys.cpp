/*
 * Decides whether one row of a damaged store is kept, first by the type its key declares, then,
 * for the saved game and the ranking, by parsing the text.
 */
#include "session/StoreKeys.h"

#include <string>
#include <variant>

#include "session/RankingData.h"
#include "session/TableData.h"

bool SalvageableStoreRow(std::string_view name, const engine::Prefs::Value& value) {
  const StoreKey* key = FindStoreKey(name);
  if (!key) return true;
  switch (key->type) {
    case StoreKey::Type::Int: return std::holds_alternative<int>(value);
    case StoreKey::Type::Float: return std::holds_alternative<float>(value);
    case StoreKey::Type::String: break;
  }
  const std::string* text = std::get_if<std::string>(&value);
  if (!text) return false;
  // Must come before the parsers: they give no record for empty text, which would drop the row.
  if (text->empty()) return true;
  if (name == store_keys::TableData.name) return TableData::FromJson(*text).has_value();
  if (name == store_keys::RankingData.name) return RankingData::FromJson(*text).has_value();
  return true;
}
