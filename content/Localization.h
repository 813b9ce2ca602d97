#pragma once
#include <span>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
}

// The localization table's file in the asset folder.
std::string LocalizationTableFile(const std::string& assetFolder);
// The folder the game reads its data files from (see engine::FindAssetFolder).
std::string AssetFolder();

// Reads the table file and registers its text as the asset "DataTable/LocalizationTable"; the
// table is checked when the game loads it. False (and logged) when the file cannot be read:
// the game then goes on with empty texts.
bool RegisterLocalizationTable(const std::string& assetFolder = AssetFolder());

// Which label object shows which text: `path` is the object's name, optionally preceded by its
// parents' names ("exitGame/Box/Message"); every object of the scene that matches gets the label.
struct LocalizedLabel {
  std::string_view path;
  std::string_view id;
  float maxWidth;  // world units the text may take at the label's size; 0: no limit
};
std::span<const LocalizedLabel> LocalizedLabels();

// Puts a LocalizationUILabel (upper case, like every caption of the console) on every label
// object of the table under `root`. Returns how many labels it attached.
int LocalizeLabels(engine::GameObject* root);
