#pragma once
#include <string>

// The localization table's file in the asset folder.
std::string LocalizationTableFile(const std::string& assetFolder);
// The folder the game reads its data files from (set by the build).
std::string AssetFolder();

// Reads the table file and registers its text as the asset "DataTable/LocalizationTable"; the
// table is checked when the game loads it. False (and logged) when the file cannot be read:
// the game then goes on with empty texts.
bool RegisterLocalizationTable(const std::string& assetFolder = AssetFolder());
