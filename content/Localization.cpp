#include "content/Localization.h"

#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "services/ConfigManager.h"

#ifndef STACKWELL_ASSET_DIR
#define STACKWELL_ASSET_DIR "assets"
#endif

std::string AssetFolder() { return STACKWELL_ASSET_DIR; }

std::string LocalizationTableFile(const std::string& assetFolder) { return assetFolder + "/LocalizationTable.tsv"; }

bool RegisterLocalizationTable(const std::string& assetFolder) {
  const std::string path = LocalizationTableFile(assetFolder);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    engine::Log::Error("Localization: cannot read " + path + "; every text is empty");
    return false;
  }
  engine::Resources::RegisterText(ConfigManager::kLocalizationTablePath, text.str());
  return true;
}
