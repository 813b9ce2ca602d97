#include "engine/Prefs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("stackwell-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
             "-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Files in `dir` whose name starts with `prefix`.
std::vector<std::string> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

// A healthy store of several pages, closed, as bytes.
std::string HealthyStoreBytes(const TempDir& dir) {
  const std::string path = dir.File("healthy.db");
  Prefs p;
  EXPECT_TRUE(p.Open(path));
  for (int i = 0; i < 300; ++i)
    p.SetString("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
  p.Close();
  return ReadBytes(path);
}

TEST(PrefsTest, DefaultsOnAbsentKeysAndOnTypeMismatch) {
  Prefs p;
  ASSERT_TRUE(p.Open(":memory:"));
  EXPECT_FALSE(p.HasKey("missing"));
  EXPECT_EQ(p.GetInt("missing"), 0);
  EXPECT_EQ(p.GetInt("missing", 7), 7);
  EXPECT_EQ(p.GetFloat("missing", 2.5f), 2.5f);
  EXPECT_EQ(p.GetString("missing"), "");
  EXPECT_EQ(p.GetString("missing", "dflt"), "dflt");

  p.SetInt("i", 3);
  p.SetFloat("f", 1.5f);
  p.SetString("s", "12");
  EXPECT_EQ(p.GetFloat("i", -1.f), -1.f);
  EXPECT_EQ(p.GetString("i", "d"), "d");
  EXPECT_EQ(p.GetInt("f", -1), -1);
  EXPECT_EQ(p.GetString("f", "d"), "d");
  EXPECT_EQ(p.GetInt("s", -1), -1);  // no parsing of "12"
  EXPECT_EQ(p.GetFloat("s", -1.f), -1.f);
  EXPECT_TRUE(p.HasKey("i") && p.HasKey("f") && p.HasKey("s"));

  // Setting another type replaces the key's type.
  p.SetFloat("i", 4.25f);
  EXPECT_EQ(p.GetInt("i", -1), -1);
  EXPECT_EQ(p.GetFloat("i"), 4.25f);
}

TEST(PrefsTest, AllTypesSurviveCloseAndReopen) {
  TempDir dir;
  // The folder does not exist yet: Open makes it.
  const std::string path = (dir.Path() / "nested" / "data" / "prefs.db").string();
  const std::string binary("a\0b'\"; DROP TABLE prefs; --", 28);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    Prefs p;
    ASSERT_TRUE(p.Open(path));
    p.SetInt("max", std::numeric_limits<int>::max());
    p.SetInt("min", std::numeric_limits<int>::min());
    p.SetInt("changed", 1);
    p.SetInt("changed", 2);
    p.SetFloat("tenth", 0.1f);
    p.SetFloat("inf", std::numeric_limits<float>::infinity());
    p.SetFloat("nan", nan);
    p.SetString("empty", "");
    p.SetString("utf8", "h\xC3\xA9llo \xE2\x96\xA0");
    p.SetString(std::string("k\0ey", 4), binary);
    p.SetString("retyped", "text");
    p.SetInt("retyped", 9);
    p.SetInt("gone", 5);
    p.DeleteKey("gone");
  }
  Prefs p;
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(p.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(p.GetInt("changed"), 2);
  EXPECT_EQ(p.GetFloat("tenth"), 0.1f);
  EXPECT_EQ(p.GetFloat("inf"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(p.GetFloat("nan")));
  EXPECT_TRUE(p.HasKey("empty"));
  EXPECT_EQ(p.GetString("empty", "d"), "");
  EXPECT_EQ(p.GetString("utf8"), "h\xC3\xA9llo \xE2\x96\xA0");
  EXPECT_EQ(p.GetString(std::string("k\0ey", 4)), binary);
  EXPECT_FALSE(p.HasKey("k"));
  EXPECT_EQ(p.GetString("retyped", "d"), "d");
  EXPECT_EQ(p.GetInt("retyped"), 9);
  EXPECT_FALSE(p.HasKey("gone"));
}

TEST(PrefsTest, EverySetIsOnDiskAtOnce) {
  TempDir dir;
  const std::string path = dir.File("prefs.db");

  // A process that sets values and dies without closing or saving.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Prefs p;
    if (!p.Open(path)) ::_exit(1);
    p.SetInt("best", 4200);
    p.SetString("name", "ink");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  Prefs a;
  ASSERT_TRUE(a.Open(path));
  EXPECT_EQ(a.GetInt("best"), 4200);
  EXPECT_EQ(a.GetString("name"), "ink");

  // A second store on the same file sees a change made while the first is open, without Save.
  a.SetFloat("volume", 0.75f);
  a.DeleteKey("name");
  Prefs b;
  ASSERT_TRUE(b.Open(path));
  EXPECT_EQ(b.GetFloat("volume"), 0.75f);
  EXPECT_FALSE(b.HasKey("name"));
}

TEST(PrefsTest, SaveFoldsEverythingIntoTheMainFile) {
  TempDir dir;
  const std::string path = dir.File("prefs.db");
  Prefs p;
  ASSERT_TRUE(p.Open(path));
  p.SetInt("level", 12);
  p.SetString("skin", "olive");
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);
  p.Save();
  EXPECT_EQ(fs::file_size(path + "-wal"), 0u);

  // The main file alone, without its journal, holds the values.
  const std::string copy = dir.File("copy.db");
  fs::copy_file(path, copy);
  Prefs c;
  ASSERT_TRUE(c.Open(copy));
  EXPECT_EQ(c.GetInt("level"), 12);
  EXPECT_EQ(c.GetString("skin"), "olive");
}

TEST(PrefsTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
  TempDir scratch;
  const std::string healthy = HealthyStoreBytes(scratch);
  ASSERT_GT(healthy.size(), 8u * 4096u);

  std::mt19937 rng(7);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  std::string garbageHeader = healthy;
  garbageHeader.replace(0, 16, "NOT A STORE FILE");
  // Same length, so the record stays well formed: only the column name is wrong.
  std::string wrongSchema = healthy;
  const auto at = wrongSchema.find("value)");
  ASSERT_NE(at, std::string::npos);
  wrongSchema.replace(at, 6, "vxlue)");

  struct Case {
    const char* name;
    std::string bytes;
    std::string wal;  // companion journal to write beside it, if any
    bool damaged;
  };
  const Case cases[] = {
      {"zero length", "", "", false},
      {"random bytes", noise, "", true},
      {"truncated", healthy.substr(0, healthy.size() / 2 + 100), "", true},
      {"garbage header", garbageHeader, "stale journal bytes", true},
      {"wrong schema", wrongSchema, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    WriteBytes(path, c.bytes);
    if (!c.wal.empty()) WriteBytes(path + "-wal", c.wal);

    {
      LogCapture log;
      Prefs p;
      ASSERT_TRUE(p.Open(path));
      EXPECT_FALSE(p.HasKey("key0"));
      p.SetInt("fresh", 1);

      const auto aside = FilesStartingWith(dir.Path(), "prefs.db.corrupt-");
      if (!c.damaged) {
        EXPECT_TRUE(aside.empty());
        EXPECT_FALSE(log.Contains("error: ")) << log.Lines().front();
        continue;
      }
      // The damaged file, plus its journal files under matching names so they still pair.
      ASSERT_FALSE(aside.empty());
      const std::string& moved = aside[0];
      for (std::size_t i = 1; i < aside.size(); ++i)
        EXPECT_TRUE(aside[i] == moved + "-wal" || aside[i] == moved + "-shm") << aside[i];
      EXPECT_EQ(ReadBytes(moved), c.bytes);
      if (!c.wal.empty()) {
        EXPECT_EQ(ReadBytes(moved + "-wal"), c.wal);
      }
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_TRUE(log.Contains("error: ")) << log.Lines()[0];
      EXPECT_TRUE(log.Contains(path + " ")) << log.Lines()[0];
      EXPECT_TRUE(log.Contains(moved)) << log.Lines()[0];
    }
    // The fresh store is a sound one: it reopens quietly with what was set.
    LogCapture log;
    Prefs again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.GetInt("fresh"), 1);
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST(PrefsTest, WriteFailureIsLoggedAndTheValueHoldsForTheRun) {
  TempDir dir;
  const std::string path = dir.File("prefs.db");
  // In a child process: a file size limit makes every write fail the way a full disk does.
  // It also cuts the child's captured stderr, so the verdict is the exit code: 3 not logged,
  // 4 value lost.
  EXPECT_EXIT(
      {
        Prefs p;
        if (!p.Open(path)) ::_exit(2);
        p.SetInt("lines", 1);
        p.Save();
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &limit);

        LogCapture log;
        p.SetInt("lines", 2);
        p.SetString("name", "ink");
        const bool logged = log.Contains("error: Prefs: cannot save lines") &&
                            log.Contains("error: Prefs: cannot save name");
        const bool held = p.GetInt("lines") == 2 && p.GetString("name") == "ink";
        ::_exit(!logged ? 3 : !held ? 4 : 0);
      },
      ::testing::ExitedWithCode(0), "");

  // Nothing of the failed writes reached the file.
  Prefs p;
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.GetInt("lines"), 1);
  EXPECT_FALSE(p.HasKey("name"));
}

}  // namespace
}  // namespace engine
