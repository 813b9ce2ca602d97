/*
 * Picks the data folder by checking candidates in order, with the lookup of the environment and
 * executable path kept apart from the choice itself.
 */
#include "engine/AssetFolder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace {
bool IsFolder(const std::filesystem::path& path) {
  // With an error code, a path that cannot be examined counts as no folder instead of throwing.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}
}  // namespace

std::string FindAssetFolder(const char* envValue, const std::string& executableFolder, const std::string& builtIn) {
  if (envValue && *envValue) {
    if (IsFolder(envValue)) return envValue;
    Log::Error(std::string("STACKWELL_ASSET_DIR is \"") + envValue + "\", which is not a folder; it is ignored");
  }
  if (!executableFolder.empty()) {
    // Normalizing is purely textual: "/opt/game/bin/" gives "/opt/game/share/stackwell".
    std::filesystem::path installed = (std::filesystem::path(executableFolder) / ".." / "share" / "stackwell").lexically_normal();
    if (IsFolder(installed)) return installed.string();
  }
  return builtIn;
}

std::string FindAssetFolder(const std::string& builtIn) {
  std::string executableFolder;
  if (char* base = SDL_GetBasePath()) {
    executableFolder = base;
    // SDL allocated the string, so it is copied first and then given back.
    SDL_free(base);
  }
  return FindAssetFolder(std::getenv("STACKWELL_ASSET_DIR"), executableFolder, builtIn);
}

}  // namespace engine
