#pragma once
// The store's keys live with the services that read them too; the salvage check of a damaged
// store needs the game's records and stays here.
#include <string_view>

#include "engine/Prefs.h"
#include "services/StoreKeys.h"

// Whether a row read back from a damaged store is worth copying into the fresh one: a key of
// ours holds its own type, and a saved game or ranking parses as one. Keys the game does not
// know are kept as they are.
bool SalvageableStoreRow(std::string_view name, const engine::Prefs::Value& value);
