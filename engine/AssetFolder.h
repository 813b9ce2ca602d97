#pragma once
#include <string>

namespace engine {

// The folder of the game's data files. Tried in order: $STACKWELL_ASSET_DIR when set, the
// installed folder ../share/stackwell beside the executable, then `builtIn` (the source tree's
// folder, for a build run where it was made). A folder is taken only if it exists; the last
// one is the answer when none does.
std::string FindAssetFolder(const std::string& builtIn);

// The same choice with every input given: `envValue` may be null, `executableFolder` empty.
std::string FindAssetFolder(const char* envValue, const std::string& executableFolder, const std::string& builtIn);

}  // namespace engine
