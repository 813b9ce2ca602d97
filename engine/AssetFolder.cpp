/*
 * Picks the data folder by trying the environment's value, then a path worked out from the
 * executable's folder, then a stored fallback. The overload with parameters makes the choice from
 * its inputs and the file system; the one without gathers the real inputs for it.
 */
#include "engine/AssetFolder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/Log.h"

// Where an installed game keeps its data files, relative to its own folder: the build derives
// it from its install folders (bin/ and share/stackwell by default).
#ifndef STACKWELL_INSTALLED_ASSETS
#define STACKWELL_INSTALLED_ASSETS "../share/stackwell"
#endif

namespace engine {

namespace {
constexpr const char* kInstalledAssetFolder = STACKWELL_INSTALLED_ASSETS;

// The error code overload does not throw on a file system error; an unreadable path simply counts
// as no folder.
bool IsFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Built on first use, so it can be set even during static initialisation.
std::string& Fallback() {
  static std::string folder;
  return folder;
}

// An empty folder must stop here, or the relative path would be resolved against the working
// directory. With the default, "/opt/game/bin/" gives "/opt/game/share/stackwell"; the ".." is
// removed textually, without touching the disk.
std::string Installed(const std::string& executableFolder) {
  if (executableFolder.empty()) return {};
  return (std::filesystem::path(executableFolder) / kInstalledAssetFolder).lexically_normal().string();
}

std::string ExecutableFolder() {
  std::string folder;
  // SDL hands over ownership of the string, so it is copied and then freed; null leaves the result
  // empty.
  if (char* base = SDL_GetBasePath()) {
    folder = base;
    SDL_free(base);
  }
  return folder;
}
}  // namespace

void SetFallbackAssetFolder(std::string folder) { Fallback() = std::move(folder); }

std::string FindAssetFolder(const char* envValue, const std::string& executableFolder, const std::string& fallback) {
  if (envValue && *envValue) {
    if (IsFolder(envValue)) return envValue;
    // A bad value is logged and the search goes on.
    Log::Error(std::string("STACKWELL_ASSET_DIR is \"") + envValue + "\", which is not a folder; it is ignored");
  }
  std::string installed = Installed(executableFolder);
  if (!installed.empty() && IsFolder(installed)) return installed;
  // Returned without checking that it exists.
  return fallback;
}

std::string FindAssetFolder() {
  return FindAssetFolder(std::getenv("STACKWELL_ASSET_DIR"), ExecutableFolder(), Fallback());
}

std::string InstalledAssetFolder() { return Installed(ExecutableFolder()); }

}  // namespace engine
