#include "services/DataManager.h"

#include "engine/Prefs.h"
#include "services/StoreKeys.h"

// ---- Remote configuration ----

bool DataManager::IsEnableRequestRate() const {
  if (_enableRequestRateCode == -1) return ReadInt(store_keys::EnableRatingToUnlockCustomTheme) == 1;
  return _enableRequestRateCode == 1;
}

void DataManager::IsEnableRequestRate(bool value) {
  _enableRequestRateCode = value ? 1 : 0;
  engine::Prefs& store = engine::Prefs::Current();
  store.SetInt(store_keys::EnableRatingToUnlockCustomTheme.name, _enableRequestRateCode);
  store.Save();
}
