/*
 * Finds store keys by name and reads their values, passing the key's own default to the store on
 * each read.
 */
#include "services/StoreKeys.h"

#include "engine/Prefs.h"
#include "services/LeaderboardService.h"

std::span<const StoreKey> StoreKeys() { return store_keys::kAll; }

const StoreKey* FindStoreKey(std::string_view name) {
  // The pointer returned refers to the constant table, so it stays valid for the whole run.
  for (const StoreKey& key : store_keys::kAll)
    if (name == key.name) return &key;
  return nullptr;
}

int ReadInt(const StoreKey& key) { return engine::Prefs::Current().GetInt(key.name, key.intDefault); }

float ReadFloat(const StoreKey& key) { return engine::Prefs::Current().GetFloat(key.name, key.floatDefault); }

std::string StringDefault(const StoreKey& key) {
  // For such a key stringDefault is not consulted here.
  if (key.defaultFromLeaderboard) return LeaderboardService::Current().DefaultUserName();
  return key.stringDefault;
}

std::string ReadString(const StoreKey& key) {
  return engine::Prefs::Current().GetString(key.name, StringDefault(key));
}
