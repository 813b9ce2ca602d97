/*
 * Connects the table of store keys to the current store. Reads take their name and default from
 * the key, so callers don't repeat either, and the salvage check uses the same table to decide
 * which rows of a damaged store to keep.
 */
#include "session/StoreKeys.h"

#include "engine/Prefs.h"
#include "services/LeaderboardService.h"
#include "session/RankingData.h"
#include "session/TableData.h"

std::span<const StoreKey> StoreKeys() { return store_keys::kAll; }

const StoreKey* FindStoreKey(std::string_view name) {
  // Names are compared exactly, case included; the returned pointer refers to the constant table
  // and stays valid.
  for (const StoreKey& key : store_keys::kAll)
    if (name == key.name) return &key;
  return nullptr;
}

int ReadInt(const StoreKey& key) { return engine::Prefs::Current().GetInt(key.name, key.intDefault); }

float ReadFloat(const StoreKey& key) { return engine::Prefs::Current().GetFloat(key.name, key.floatDefault); }

std::string StringDefault(const StoreKey& key) {
  if (key.defaultFromLeaderboard) return LeaderboardService::Current().DefaultUserName();
  return key.stringDefault;
}

std::string ReadString(const StoreKey& key) {
  return engine::Prefs::Current().GetString(key.name, StringDefault(key));
}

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
  // An empty text stands for no saved record. FromJson would return nothing for it, so it has to
  // be accepted before the parsers run.
  if (text->empty()) return true;
  // Here store_keys::TableData is the key, while TableData::FromJson belongs to the record type. A
  // refused text is also logged by the parser.
  if (name == store_keys::TableData.name) return TableData::FromJson(*text).has_value();
  if (name == store_keys::RankingData.name) return RankingData::FromJson(*text).has_value();
  return true;
}
