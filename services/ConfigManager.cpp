/*
 * Loads the localization table into a static pointer from a coroutine, then reports through the
 * callback, which runs in the same step as a successful load.
 */
#include "services/ConfigManager.h"

#include <string>
#include <utility>

#include "engine/Log.h"
#include "engine/Resources.h"

void ConfigManager::Init(std::function<void()> callBack) { StartCoroutine(ProgressLoadConfig(std::move(callBack))); }

std::shared_ptr<const LocalizationTable> ConfigManager::LoadLocalizationTable() {
  const std::string* text = engine::Resources::LoadText(kLocalizationTablePath);
  if (!text) {
    engine::Log::Error(std::string("Localization: no asset \"") + kLocalizationTablePath + "\"; every text is empty");
    return nullptr;
  }
  std::string why;
  std::shared_ptr<const LocalizationTable> table = LocalizationTable::Parse(*text, why);
  if (!table)
    engine::Log::Error(std::string("Localization: the table \"") + kLocalizationTablePath + "\" is refused, " + why +
                       "; every text is empty");
  return table;
}

engine::Routine ConfigManager::ProgressLoadConfig(std::function<void()> callBack) {
  localizationTable = LoadLocalizationTable();
  for (;;) {
    if (localizationTable) {
      if (callBack) callBack();
      co_await engine::NextFrame{};
      co_return;
    }
    // Hands control back to the frame loop. Without this wait, a null table would keep the routine
    // spinning here and freeze the game.
    co_await engine::NextFrame{};
  }
}
