#include "engine/RegularFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// A copy is the very bytes, over more than one buffer's worth, and takes the place of what was
// at the target; a missing file or a folder is refused with the reason, and leaves no target.
TEST(RegularFileTest, CopyGivesTheSameBytesAndRefusesWhatIsNoFile) {
  char folder[] = "/tmp/stackwell-copy-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string dir = folder;
  std::string bytes;
  for (int i = 0; i < 150000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 251));
  std::string why;
  ASSERT_TRUE(engine::WriteWholeFile(dir + "/from", bytes, why)) << why;
  ASSERT_TRUE(engine::WriteWholeFile(dir + "/to", "an older, longer file that is replaced whole" + bytes, why)) << why;

  EXPECT_TRUE(engine::CopyRegularFile(dir + "/from", dir + "/to", why)) << why;
  std::string read;
  ASSERT_EQ(engine::ReadRegularFile(dir + "/to", 1 << 20, read, why), engine::FileRead::Read) << why;
  EXPECT_EQ(read, bytes);
  EXPECT_TRUE(engine::CopyRegularFile(dir + "/from", dir + "/fresh", why)) << why;
  ASSERT_EQ(engine::ReadRegularFile(dir + "/fresh", 1 << 20, read, why), engine::FileRead::Read) << why;
  EXPECT_EQ(read, bytes);

  struct Case {
    std::string from, why;
  };
  ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0700), 0);
  const Case refused[] = {{dir + "/missing", "does not exist"}, {dir + "/folder", "is a folder, not a file"}};
  for (const Case& c : refused) {
    EXPECT_FALSE(engine::CopyRegularFile(c.from, dir + "/out", why)) << c.from;
    EXPECT_EQ(why, c.why) << c.from;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << c.from;
  }
  EXPECT_FALSE(engine::CopyRegularFile(dir + "/from", dir + "/no/such/folder/out", why));
  EXPECT_NE(why.find("cannot be written to"), std::string::npos) << why;
  std::filesystem::remove_all(dir);
}

}  // namespace
