#pragma once
#include <functional>
#include <memory>

#include "engine/Routine.h"
#include "services/LocalizationTable.h"
#include "services/SingletonMono.h"

// Loads the game's data assets at start: the localization table.
class ConfigManager : public SingletonMono<ConfigManager> {
 public:
  static constexpr const char* kLocalizationTablePath = "DataTable/LocalizationTable";

  // Set once by the loading routine and kept for the rest of the run; null until then, and for
  // good when the asset is missing or refused.
  static inline std::shared_ptr<const LocalizationTable> localizationTable;

  // Starts the loading routine; `callBack` (may be empty) runs once the table is there.
  void Init(std::function<void()> callBack);
  void UnLoad() {}

  // Loads the asset in its first step, then tests once a frame until a table is present (the
  // asset is not read again), runs the callback and ends a frame later.
  engine::Routine ProgressLoadConfig(std::function<void()> callBack);

  // The table in the asset registered under kLocalizationTablePath; null (and logged) when it
  // is missing or refused.
  static std::shared_ptr<const LocalizationTable> LoadLocalizationTable();
};
