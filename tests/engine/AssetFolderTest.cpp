#include "engine/AssetFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;

// An installed tree: P/bin (the executable's folder) and P/share/stackwell.
class AssetFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's tree.
    root = fs::temp_directory_path() / ("stackwell-assets-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "stackwell");
    fs::create_directories(root / "mine");
    fs::create_directories(root / "source");
  }
  void TearDown() override { fs::remove_all(root); }
  std::string At(const char* relative) const { return (root / relative).string(); }
  fs::path root;
};

TEST_F(AssetFolderTest, TheVariableThenTheInstalledFolderThenTheFallback) {
  const std::string bin = At("prefix/bin") + "/";  // as SDL gives it, with a final slash
  const std::string fallback = At("source");
  EXPECT_EQ(engine::FindAssetFolder(At("mine").c_str(), bin, fallback), At("mine"));
  EXPECT_EQ(engine::FindAssetFolder(nullptr, bin, fallback), At("prefix/share/stackwell"));
  EXPECT_EQ(engine::FindAssetFolder("", bin, fallback), At("prefix/share/stackwell"));
  // Run from the build folder: there is no ../share/stackwell beside it.
  EXPECT_EQ(engine::FindAssetFolder(nullptr, At("source") + "/", fallback), fallback);
  EXPECT_EQ(engine::FindAssetFolder(nullptr, "", fallback), fallback);

  engine::LogCapture log;
  EXPECT_EQ(engine::FindAssetFolder(At("missing").c_str(), bin, fallback), At("prefix/share/stackwell"));
  EXPECT_TRUE(log.Contains("STACKWELL_ASSET_DIR is \"" + At("missing") + "\", which is not a folder"));
  // An installed game has no fallback: nothing found is an empty answer, never a guess.
  EXPECT_EQ(engine::FindAssetFolder(nullptr, At("source") + "/", ""), "");
}

}  // namespace
