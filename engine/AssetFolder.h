#pragma once
#include <string>

namespace engine {

// The last place to look when neither of the others holds the data: the source tree's folder in
// a developer build, the page's packed folder in the browser. Empty (no such place) unless set.
void SetFallbackAssetFolder(std::string folder);

// The folder of the game's data files. Tried in order: $STACKWELL_ASSET_DIR when set, the
// installed folder beside the executable, then the fallback. A folder is taken only if it
// exists; the fallback is the answer when none does (empty when there is none).
std::string FindAssetFolder();

// The same choice with every input given: `envValue` may be null, `executableFolder` empty.
std::string FindAssetFolder(const char* envValue, const std::string& executableFolder, const std::string& fallback);

// The folder beside the executable where an installed game's data would be (empty when the
// executable's folder is unknown).
std::string InstalledAssetFolder();

}  // namespace engine
