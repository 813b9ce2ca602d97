// Every test and benchmark program reads the source tree's data files, whatever the build's own
// fallback.
#include "engine/AssetFolder.h"

namespace {
const bool kFallbackSet = [] {
  engine::SetFallbackAssetFolder(STACKWELL_SOURCE_ASSET_DIR);
  return true;
}();
}  // namespace
