// Installed font files, found by file stem.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Graphics.h"
#include "engine/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/Browser.h"
#endif

namespace engine {

// Compares the name with file stems, case included, not with the family name stored inside the
// font. Returns an empty string when nothing matches.
std::string Graphics::FindFont(std::string_view family) {
  namespace fs = std::filesystem;
  static std::mutex mutex;
  // Failures are kept too, so a font installed after a failed lookup is not found until the
  // program restarts, and its error is logged once.
  static std::map<std::string, std::string, std::less<>> found;
  std::lock_guard lock(mutex);
  if (auto it = found.find(family); it != found.end()) return it->second;

  const std::string name(family);
  std::string result;
  std::error_code ec;
  // A path that is not a regular file falls through to the search, where no stem can match it
  // because stems hold no slash.
  if (name.find('/') != std::string::npos && fs::is_regular_file(name, ec)) {
    result = name;
  } else {
    // Stems in order of preference; "NotoSans" is installed as NotoSans-Regular.
    const std::string stems[2] = {name, name + "-Regular"};
    std::vector<fs::path> roots;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
      roots.emplace_back(fs::path(xdg) / "fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
      roots.emplace_back(fs::path(home) / ".local/share/fonts");
      roots.emplace_back(fs::path(home) / ".fonts");
    }
    roots.emplace_back("/usr/local/share/fonts");
    roots.emplace_back("/usr/share/fonts");

    // Two means nothing found yet. NotoSans-Regular.ttf lowers it to 1; after that only an exact
    // NotoSans stem, rank 0, can replace the result.
    int bestRank = 2;
    for (const fs::path& root : roots) {
      if (!fs::is_directory(root, ec)) continue;
      auto it = fs::recursive_directory_iterator(
          root, fs::directory_options::skip_permission_denied, ec);
      for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string ext = p.extension().string();
        if (ext != ".ttf" && ext != ".otf" && ext != ".TTF" && ext != ".OTF") continue;
        const std::string stem = p.stem().string();
        for (int rank = 0; rank < bestRank; ++rank) {
          if (stem == stems[rank]) {
            bestRank = rank;
            result = p.string();
            break;
          }
        }
        if (bestRank == 0) break;
      }
      ec.clear();
      // The first root with either stem wins, so a -Regular file in the user's folders is taken
      // before an exact match in the system ones.
      if (!result.empty()) break;
    }
  }
#ifdef __EMSCRIPTEN__
  // The page carries only the fonts of the first load; the others arrive when first asked for.
  if (result.empty()) result = web::FontByNeed(name);
#endif
  if (result.empty()) Log::Error("Graphics: font " + name + " is not installed");
  found.emplace(name, result);
  return result;
}

}  // namespace engine
