/*
 * Looks a text up in the shared table for the current language and turns its written line breaks
 * into real ones, on a copy that leaves the table untouched.
 */
#include "services/LocalizationManager.h"

#include "services/ConfigManager.h"
#include "services/DataManager.h"

std::string LocalizationManager::GetString(std::string_view id) const {
  const std::shared_ptr<const LocalizationTable>& table = ConfigManager::localizationTable;
  if (!table) return {};
  DataManager* data = DataManager::instance();
  // Without a DataManager the language is -1, which matches no Locale and so reads the US column.
  const int language = data ? data->languageID() : -1;
  std::string text = table->GetString(id, static_cast<Locale>(language));
  // The table marks line breaks with a backslash and an n.
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + kNewLine.size()))
    text.replace(at, 2, kNewLine);
  return text;
}
