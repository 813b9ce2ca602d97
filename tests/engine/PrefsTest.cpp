/*
 * Exercises a key-value store kept in an SQLite file, through normal use, damaged files and writes
 * that fail. The file tests build a store in a fresh folder, open it with Prefs, then check the
 * values read back, the files lying beside it and the lines held by LogCapture; a later reopen
 * shows what really reached the disk. Damage is made by editing the bytes of a closed store. A
 * killed run is imitated by a forked child that leaves through _exit, so no destructor gets to
 * close its store.
 */
#include "engine/Prefs.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A private folder, deleted with all its contents when the object goes. Declare it before any
// Prefs that opens a file in it: locals are destroyed in reverse order, so the store goes before
// its folder does. Pass it by reference, since a copy would delete the folder when the copy ended.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, the counter keeps folders
    // within one process apart, and the random number covers a process id used again after a run
    // that left its folder behind.
    path_ = fs::temp_directory_path() /
            ("stackwell-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
             "-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload reports a file system failure instead of throwing, and an exception
    // leaving a destructor would end the process.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so callers check the size or content
// where the file has to exist.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
// the file is closed before a caller opens the store.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Files in `dir` whose name starts with `prefix`.
std::vector<std::string> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
  // Directory order is unspecified. Sorted, a name comes before longer names that begin with it,
  // so a moved store precedes its own "-shm" and "-wal" files and callers can take element 0 as
  // the main file.
  std::sort(found.begin(), found.end());
  return found;
}

// A healthy store of several pages, closed, as bytes.
std::string HealthyStoreBytes(const TempDir& dir) {
  const std::string path = dir.File("healthy.db");
  Prefs p;
  EXPECT_TRUE(p.Open(path));
  // The letter follows from the index, so a reader can tell whether a row kept its own value:
  // key27 holds a hundred 'b', as 27 % 26 is 1.
  for (int i = 0; i < 300; ++i)
    p.SetString("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
  // Close before reading, or part of the rows could still be in the journal and not in the bytes
  // returned.
  p.Close();
  return ReadBytes(path);
}

TEST(PrefsTest, DefaultsOnAbsentKeysAndOnTypeMismatch) {
  Prefs p;
  // SQLite's name for a database held in memory, so this test needs no folder.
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
  // A getter of another type gives the caller's default and converts nothing: "i" holds 3, yet
  // GetFloat returns -1, not 3.0.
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
  // The explicit length carries the text past its zero byte. It counts the 27 characters and the
  // literal's own terminator, so the value also ends in a zero byte. The quotes and SQL words must
  // come back as plain data.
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
  // The first store went out of scope with neither Save nor Close called, so what is read here was
  // written without them.
  Prefs p;
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(p.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(p.GetInt("changed"), 2);
  EXPECT_EQ(p.GetFloat("tenth"), 0.1f);
  EXPECT_EQ(p.GetFloat("inf"), std::numeric_limits<float>::infinity());
  // NaN is not equal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(p.GetFloat("nan")));
  EXPECT_TRUE(p.HasKey("empty"));
  // The default "d" tells a stored empty string from a missing key.
  EXPECT_EQ(p.GetString("empty", "d"), "");
  EXPECT_EQ(p.GetString("utf8"), "h\xC3\xA9llo \xE2\x96\xA0");
  EXPECT_EQ(p.GetString(std::string("k\0ey", 4)), binary);
  // A key cut at its zero byte would have been stored as "k".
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
    // The store is opened after the fork, in the child alone, because an SQLite connection must
    // not be carried across one. _exit skips destructors, so whatever the parent finds was written
    // by the set calls themselves.
    Prefs p;
    if (!p.Open(path)) ::_exit(1);
    p.SetInt("best", 4200);
    p.SetString("name", "ink");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child exits with 1 when it cannot open the store, which would make the checks below
  // meaningless.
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
  // Shows that the values did go to the journal first; otherwise the zero size expected after Save
  // would prove nothing.
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);
  p.Save();
  // The journal is cut to zero length but still exists while the store is open: file_size throws
  // on a missing file.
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

  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  std::string garbageHeader = healthy;
  // An SQLite file begins with a fixed 16-byte string. Swapping in 16 other bytes shifts nothing
  // after it, so all 300 rows are expected back.
  garbageHeader.replace(0, 16, "NOT A STORE FILE");
  // Same length, so the record stays well formed: only the column name is wrong.
  std::string wrongSchema = healthy;
  // SQLite keeps the CREATE TABLE statement as text in the file, so the column name can be found
  // and changed among the raw bytes.
  const auto at = wrongSchema.find("value)");
  ASSERT_NE(at, std::string::npos);
  wrongSchema.replace(at, 6, "vxlue)");

  struct Case {
    const char* name;
    std::string bytes;
    std::string wal;  // companion journal to write beside it, if any
    bool damaged;
    std::size_t salvagedAtLeast;  // of the 300 rows, copied into the fresh store
  };
  // A zero-length file is a valid empty database to SQLite, hence not damaged. The truncated one
  // ends 100 bytes past the halfway point, and at least 100 rows must survive that.
  const Case cases[] = {
      {"zero length", "", "", false, 0},
      {"random bytes", noise, "", true, 0},
      {"truncated", healthy.substr(0, healthy.size() / 2 + 100), "", true, 100},
      {"garbage header", garbageHeader, "stale journal bytes", true, 300},
      {"wrong schema", wrongSchema, "", true, 0},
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
      EXPECT_TRUE(p.IsSaving());
      // What still reads is kept, with its own value; nothing else comes in.
      std::size_t salvaged = 0;
      for (int i = 0; i < 300; ++i) {
        const std::string key = "key" + std::to_string(i);
        // A lost row is allowed here and judged by the count below, but a row that is present must
        // carry its own letter.
        if (!p.HasKey(key)) continue;
        ++salvaged;
        EXPECT_EQ(p.GetString(key), std::string(100, static_cast<char>('a' + i % 26))) << key;
      }
      EXPECT_GE(salvaged, c.salvagedAtLeast);
      // Zero as a lower bound would pass with any count, so these cases demand that nothing at all
      // was copied.
      if (c.salvagedAtLeast == 0) {
        EXPECT_EQ(salvaged, 0u);
      }
      p.SetInt("fresh", 1);

      const auto aside = FilesStartingWith(dir.Path(), "prefs.db.corrupt-");
      if (!c.damaged) {
        EXPECT_TRUE(aside.empty());
        EXPECT_FALSE(log.Contains("error: ")) << log.Lines().front();
        // The zero-length case ends here and skips the reopen below.
        continue;
      }
      // The damaged file, plus its journal files under matching names so they still pair.
      ASSERT_FALSE(aside.empty());
      const std::string& moved = aside[0];
      for (std::size_t i = 1; i < aside.size(); ++i)
        EXPECT_TRUE(aside[i] == moved + "-wal" || aside[i] == moved + "-shm") << aside[i];
      // The file set aside must match the damaged input byte for byte, so salvage may not alter
      // it.
      EXPECT_EQ(ReadBytes(moved), c.bytes);
      if (!c.wal.empty()) {
        EXPECT_EQ(ReadBytes(moved + "-wal"), c.wal);
      }
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_TRUE(log.Contains("error: ")) << log.Lines()[0];
      // The moved name begins with the store's own path, so the trailing space is what shows that
      // the path itself is named too.
      EXPECT_TRUE(log.Contains(path + " ")) << log.Lines()[0];
      EXPECT_TRUE(log.Contains(moved)) << log.Lines()[0];
    }
    // The fresh store is a sound one: it reopens quietly with what was set.
    LogCapture log;
    Prefs again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.GetInt("fresh"), 1);
    // Only the garbage-header case keeps all 300 rows, so key299 must be there in that case and
    // absent in the others.
    EXPECT_EQ(again.HasKey("key299"), c.salvagedAtLeast == 300);
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST(PrefsTest, WriteFailureIsSaidOnceTheValueHoldsAndALaterSaveWritesIt) {
  // EXPECT_EXIT runs its block in a child process, so the parent's later reads come from the disk.
  // SIGXFSZ is ignored because by default it kills the process; ignored, a write past the limit
  // just fails. Only the soft limit is lowered, which lets the child raise it again without
  // privileges. Four changes and a Save under the limit may log one line in total, and the Save
  // after it must bring back IsSaving and log the recovery.
  TempDir dir;
  const std::string path = dir.File("prefs.db");
  // In a child process: a file size limit makes every write fail the way a full disk does.
  // It also cuts the child's captured stderr, so the verdict is the exit code: 3 not said
  // once, 4 value lost, 5 not written once the limit is gone.
  EXPECT_EXIT(
      {
        Prefs p;
        if (!p.Open(path)) ::_exit(2);
        p.SetInt("lines", 1);
        p.Save();
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &limit);

        LogCapture log;
        p.SetInt("lines", 2);
        p.SetString("name", "ink");
        p.SetInt("gone", 3);
        p.DeleteKey("gone");
        p.Save();
        const bool saidOnce = log.Lines().size() == 1 && !p.IsSaving() &&
                              log.Contains("error: Prefs: cannot write store") &&
                              log.Contains("progress is not being saved");
        const bool held = p.GetInt("lines") == 2 && p.GetString("name") == "ink" && !p.HasKey("gone");
        limit.rlim_cur = before;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        p.Save();
        const bool written = p.IsSaving() && log.Contains("info: Prefs: store " + path + " is being saved again");
        ::_exit(!saidOnce ? 3 : !held ? 4 : !written ? 5 : 0);
      },
      ::testing::ExitedWithCode(0), "");

  Prefs p;
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.GetInt("lines"), 2);
  EXPECT_EQ(p.GetString("name"), "ink");
  // This key was set and deleted while writes were failing, so the late write must carry the final
  // state and not the set alone.
  EXPECT_FALSE(p.HasKey("gone"));
}


// A store as the game leaves it: a high score, a few settings, a saved game that spills onto
// overflow pages and, when `filler` is set, enough other keys for many leaf pages.
struct GameStore {
  // The cells run ten to a row, so i = 23 gives x 3 and y 2. The text comes to about 2,200
  // characters and is the same on each call, so a test can compare the whole value.
  static std::string SavedGame() {
    std::string cells;
    for (int i = 0; i < 150; ++i)
      cells += (i ? "," : "") + std::string("{\"x\":") + std::to_string(i % 10) + ",\"y\":" +
               std::to_string(i / 10) + "}";
    return "{\"locations\":[" + cells + "],\"score\":1210,\"nextTile\":4,\"curTile\":2}";
  }
  // Counting from 1000 gives the filler keys equal width, so 400 of them run from k1000 to k1399
  // in both number and text order.
  static void Write(Prefs& p, int filler) {
    p.SetInt("HightScore", 4321);
    p.SetInt("Level", 7);
    p.SetFloat("BGMVolume", 0.7f);
    p.SetString("TableData", SavedGame());
    p.SetString("RankingData", "{\"players\":[{\"score\":4321,\"name\":\"Player\"}]}");
    for (int i = 0; i < filler; ++i) p.SetString("k" + std::to_string(1000 + i), std::string(60, 'f'));
  }
  // A failed ASSERT returns from this helper only, and the calling test goes on.
  static void Make(const std::string& path, int filler = 0) {
    Prefs p;
    ASSERT_TRUE(p.Open(path));
    Write(p, filler);
    p.Close();  // the last connection folds the journal in and removes it
  }
  static void ExpectGameRows(const Prefs& p) {
    EXPECT_EQ(p.GetInt("HightScore"), 4321);
    EXPECT_EQ(p.GetInt("Level"), 7);
    EXPECT_EQ(p.GetFloat("BGMVolume"), 0.7f);
    EXPECT_EQ(p.GetString("TableData"), SavedGame());
  }
};

// The 4096-byte page `n` (from 1) of a file.
void OverwritePage(std::string& bytes, std::size_t n, char fill) {
  // Seeding with the page number makes the garbage repeatable. A fill of 0 asks for random bytes
  // and any other value is repeated; page 3 covers bytes 8192 to 12287, and a short last page
  // stops at the end of the string.
  std::mt19937 rng(static_cast<unsigned>(n));
  for (std::size_t i = (n - 1) * 4096; i < n * 4096 && i < bytes.size(); ++i)
    bytes[i] = fill ? fill : static_cast<char>(rng());
}

TEST(PrefsTest, DamageTheQuickCheckMissesIsFoundAndEverythingReadableIsKept) {
  TempDir scratch;
  const std::string small = scratch.File("small.db"), big = scratch.File("big.db");
  GameStore::Make(small);
  GameStore::Make(big, 400);
  const std::string smallBytes = ReadBytes(small), bigBytes = ReadBytes(big);
  ASSERT_GT(bigBytes.size(), 10u * 4096u);

  std::string misordered = smallBytes;  // one key's bytes overwritten: rows out of key order
  const auto at = misordered.find("HightScore");
  ASSERT_NE(at, std::string::npos);
  // The row stays where "HightScore" sorted but now reads "ZightScore". Its value is untouched, so
  // the high score is expected back under the changed key.
  misordered[at] = 'Z';
  std::string writeVersion = smallBytes, readVersion = smallBytes;
  // Header bytes 18 and 19 are SQLite's write and read format versions, of which it knows 1 and 2.
  // A higher write version makes it treat the file as read-only, and a higher read version stops
  // it from reading the file at all, although the rows are intact.
  writeVersion[18] = 3;
  readVersion[19] = 7;
  std::string leafLost = bigBytes;  // a leaf of filler keys, away from the game's rows
  // The middle page: in a file of 40 pages this is page 20.
  OverwritePage(leafLost, bigBytes.size() / 4096 / 2, 0);

  struct Case {
    const char* name;
    std::string bytes;
    const char* highScoreKey;  // where the high score reads back
    std::size_t fillerAtLeast;
  };
  const Case cases[] = {
      {"key bytes overwritten", misordered, "ZightScore", 0},
      {"write version byte", writeVersion, "HightScore", 0},
      {"read version byte", readVersion, "HightScore", 0},
      {"a leaf page of garbage", leafLost, "HightScore", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("store.db");
    WriteBytes(path, c.bytes);
    {
      LogCapture log;
      Prefs p;
      // A saved game the game could not read is not copied; the rest is.
      p.SetSalvageCheck([](std::string_view key, const Prefs::Value& v) {
        // False leaves the row out of the fresh store. The key is tested first, so std::get, which
        // throws on another type, runs for RankingData alone, and that was written as a string.
        return key != "RankingData" || std::get<std::string>(v).find("players") == std::string::npos;
      });
      EXPECT_TRUE(p.Open(path));
      EXPECT_TRUE(p.IsSaving());
      auto aside = FilesStartingWith(dir.Path(), "store.db.corrupt-");
      // Journal and index files may have been moved along with the store, so they are left out
      // before counting.
      std::erase_if(aside, [](const std::string& f) { return f.ends_with("-wal") || f.ends_with("-shm"); });
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
      EXPECT_TRUE(log.Contains("is damaged")) << (log.Lines().empty() ? "" : log.Lines()[0]);
      EXPECT_EQ(p.GetInt(c.highScoreKey), 4321);
      EXPECT_EQ(p.GetInt("Level"), 7);
      EXPECT_EQ(p.GetString("TableData"), GameStore::SavedGame());
      EXPECT_FALSE(p.HasKey("RankingData"));
      std::size_t filler = 0;
      for (int i = 0; i < 400; ++i) {
        const std::string key = "k" + std::to_string(1000 + i);
        if (!p.HasKey(key)) continue;
        ++filler;
        EXPECT_EQ(p.GetString(key), std::string(60, 'f'));
      }
      EXPECT_GE(filler, c.fillerAtLeast);
      // With no filler written the count must be 0. For the lost leaf it must lie from 300 to 399:
      // under 400 proves that the overwritten page did hold rows.
      EXPECT_LT(filler, c.fillerAtLeast ? 400u : 1u);
      // In the first case this adds a new key beside "ZightScore"; in the others it replaces 4321.
      p.SetInt("HightScore", 5000);
    }
    // The fresh store takes writes and gives them back.
    LogCapture log;
    Prefs again;
    EXPECT_TRUE(again.Open(path));
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    EXPECT_EQ(again.GetInt("HightScore"), 5000);
    EXPECT_EQ(again.GetString("TableData"), GameStore::SavedGame());
  }
}

TEST(PrefsTest, GarbageJournalOrIndexBesideTheStoreIsLogged) {
  TempDir scratch;
  // A journal and index as a killed process leaves them.
  const std::string killed = scratch.File("killed.db");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Prefs p;
    if (!p.Open(killed)) ::_exit(1);
    GameStore::Write(p, 0);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Read as plain files before any store opens them in this process, since an open could change
  // the journal or rebuild the index.
  const std::string main = ReadBytes(killed), wal = ReadBytes(killed + "-wal"),
                    shm = ReadBytes(killed + "-shm");
  // The journal must reach past its 32-byte header, or it would hold no rows for the cases to
  // bring back.
  ASSERT_GT(wal.size(), 32u);
  ASSERT_GT(shm.size(), 96u);
  std::string badWal = wal, badShm = shm;
  badWal[3] ^= 1;  // the magic number
  badShm[0] ^= 0x40;

  struct Case {
    const char* name;
    // References, so the strings above must outlive the table.
    const std::string& wal;
    const std::string& shm;
    const char* line;  // the one line logged, or null
  };
  const Case cases[] = {
      {"as a killed run left them", wal, shm, nullptr},
      {"journal of garbage", badWal, shm, "error: Prefs: {}-wal is not a write-ahead log"},
      {"index of garbage", wal, badShm, "info: Prefs: {}-shm is not a valid index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("store.db");
    WriteBytes(path, main);
    WriteBytes(path + "-wal", c.wal);
    WriteBytes(path + "-shm", c.shm);
    LogCapture log;
    Prefs p;
    EXPECT_TRUE(p.Open(path));
    // The control case: an untouched journal and index must open without a log line and give the
    // game's rows back, which shows that the other two lines come from the flipped bits.
    if (!c.line) {
      EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
      GameStore::ExpectGameRows(p);
      continue;
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    // The pattern is picked at run time, so fmt::runtime is needed to get past the compile-time
    // format check. The braces take the path, giving a name such as "store.db-wal".
    EXPECT_TRUE(log.Contains(fmt::format(fmt::runtime(c.line), path))) << log.Lines()[0];
    EXPECT_TRUE(FilesStartingWith(dir.Path(), "store.db.corrupt-").empty());
  }
}

TEST(PrefsTest, EntriesOfABadShapeReadAsDefaultsAndAreDroppedOnce) {
  TempDir dir;
  const std::string path = dir.File("store.db");
  {
    Prefs p;
    ASSERT_TRUE(p.Open(path));
    p.SetInt("HightScore", 5000);
    p.SetString("UserName", "Ada");
  }
  {  // As another program or a damaged write may leave them: types the store never writes.
    sqlite3* db = nullptr;
    // Goes through SQLite directly, with no Prefs open, because the typed setters could not write
    // rows like these.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Three ways to be bad: LevelSpeed holds 2 to the 32nd power, too large for an int, BGMVolume
    // holds text where a number belongs, and LanguageId carries a type code the store does not
    // use.
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES('LevelSpeed', 0, 4294967296);"  // past an int
                           "INSERT INTO prefs VALUES('BGMVolume', 1, 'loud');"
                           "INSERT INTO prefs VALUES('LanguageId', 9, 2);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // The first open must log one line and drop the entries from the file itself, or the second open
  // would find and report them again.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first open" : "second open");
    LogCapture log;
    Prefs p;
    ASSERT_TRUE(p.Open(path));
    EXPECT_TRUE(p.IsSaving());
    if (first) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_TRUE(log.Contains("had 3 damaged entries; they read as defaults")) << log.Lines()[0];
    } else {
      EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    }
    EXPECT_EQ(p.GetInt("LevelSpeed", -1), -1);
    EXPECT_EQ(p.GetFloat("BGMVolume", 0.5f), 0.5f);
    EXPECT_FALSE(p.HasKey("LanguageId"));
    EXPECT_EQ(p.GetInt("HightScore"), 5000);
    EXPECT_EQ(p.GetString("UserName"), "Ada");
    // Bad entries alone do not condemn the file: it stays in place and its good rows still read.
    EXPECT_TRUE(FilesStartingWith(dir.Path(), "store.db.corrupt-").empty());
  }
}

// A folder the store cannot write to, made the way this user can: as root a tmpfs (full, or
// remounted read-only), otherwise a folder without write permission.
class Unwritable {
 public:
  enum class How { ReadOnlyFolder, FullDisk };
  // Root passes permission checks, so removing write permission from a folder would not stop it.
  // Root can mount a file system instead.
  static bool Root() { return ::geteuid() == 0; }

  // Construct this before putting files in the folder, since a mount hides what is already there.
  // The small size lets the disk be filled quickly.
  explicit Unwritable(const fs::path& dir) : dir_(dir) {
    if (Root()) mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=128k") == 0;
  }
  ~Unwritable() {
    // Restore comes first so that a folder without a mount can be written again and deleted by its
    // TempDir. MNT_DETACH lets the unmount succeed even if a file there is still open.
    Restore();
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  // False only for root whose mount failed.
  bool Ready() const { return mounted_ || !Root(); }
  bool Make(How how) {
    how_ = how;
    if (how == How::FullDisk) {
      // Filling is done on the small tmpfs only, never on the machine's real disk; false tells the
      // caller to skip the case.
      if (!mounted_) return false;
      std::ofstream fill(dir_ / "filler", std::ios::binary);
      const std::string block(1024, 'x');
      // Flushing after each block makes the failure show at the first one that does not fit,
      // instead of leaving it in the stream's buffer. The failed write is what ends the loop.
      while (fill.write(block.data(), block.size()) && fill.flush()) {
      }
      return true;
    }
    if (mounted_) return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    return ::chmod(dir_.c_str(), 0555) == 0;
  }
  // Undoes the last Make. It runs twice when a test calls it and the destructor follows, so each
  // step can be repeated: removing a filler that is already gone does nothing.
  void Restore() {
    std::error_code ec;
    if (how_ == How::FullDisk) fs::remove(dir_ / "filler", ec);
    else if (mounted_) ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT, nullptr);
    else ::chmod(dir_.c_str(), 0755);
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
  How how_ = How::ReadOnlyFolder;
};

TEST(PrefsTest, AStoreThatCannotBeWrittenIsPlayedOnAndWrittenOnceItCan) {
  using How = Unwritable::How;
  struct Case {
    const char* name;
    How how;
    bool killed;   // the last run left its journal beside the file
    bool damaged;  // and the file is damaged (its write version byte)
  };
  const Case cases[] = {
      {"read-only folder", How::ReadOnlyFolder, false, false},
      {"read-only folder, journal left", How::ReadOnlyFolder, true, false},
      {"read-only folder, damaged store", How::ReadOnlyFolder, false, true},
      {"full disk", How::FullDisk, false, false},
      {"full disk, journal left", How::FullDisk, true, false},
      {"full disk, damaged store", How::FullDisk, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Declared after the folder, so it is unmounted before TempDir deletes the folder.
    Unwritable place(dir.Path());
    if (!place.Ready()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string path = dir.File("store.db");
    if (c.killed) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Prefs p;
        if (!p.Open(path)) ::_exit(1);
        GameStore::Write(p, 0);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      // With the index gone, the next open finds a journal alone, in a folder where it may be
      // unable to create a new index.
      fs::remove(path + "-shm");
    } else {
      GameStore::Make(path);
    }
    if (c.damaged) {
      std::string bytes = ReadBytes(path);
      bytes[18] = 3;
      WriteBytes(path, bytes);
    }
    // The store has to be complete by now, as nothing can be added to the folder after this.
    if (!place.Make(c.how)) {
      if (c.how == How::FullDisk) {
        // Prints and moves on because GTEST_SKIP would leave the whole test, and with it the
        // remaining cases.
        std::printf("[ SKIPPED  ] %s: a full disk needs root for a tmpfs\n", c.name);
        continue;
      }
      FAIL() << "cannot make the folder read-only";
    }
    {
      LogCapture log;
      Prefs p;
      // With no wait between retries, the changes below try the file again at once and the test
      // needs no sleep.
      p.SetRetryInterval(std::chrono::milliseconds(0));
      // Open returns false, yet the values of the last run must still read, even from a journal
      // left behind or a damaged file.
      EXPECT_FALSE(p.Open(path));
      EXPECT_FALSE(p.IsSaving());
      EXPECT_EQ(p.GetInt("HightScore"), 4321);
      EXPECT_EQ(p.GetInt("Level"), 7);
      EXPECT_TRUE(log.Contains("error: Prefs: cannot write store " + path));
      EXPECT_TRUE(log.Contains("progress is not being saved"));
      // Played on: changes hold, retries say nothing new.
      const std::size_t lines = log.Lines().size();
      p.SetInt("HightScore", 5000);
      p.SetString("TableData", "");
      p.Save();
      EXPECT_EQ(p.GetInt("HightScore"), 5000);
      EXPECT_EQ(log.Lines().size(), lines) << log.Lines().back();
      EXPECT_FALSE(p.IsSaving());
      // A damaged file can be moved aside on a full disk, not in a read-only folder.
      auto aside = FilesStartingWith(dir.Path(), "store.db.corrupt-");
      std::erase_if(aside, [](const std::string& f) { return f.ends_with("-wal") || f.ends_with("-shm"); });
      // A rename needs the right to write to the folder but no room for a second copy of the data.
      EXPECT_EQ(aside.size(), c.damaged && c.how == How::FullDisk ? 1u : 0u);

      // Space or the right to write comes back: the next write brings the file up to date.
      place.Restore();
      // One set and no Save: this write must also carry the high score and the emptied table that
      // were held in memory until now.
      p.SetInt("Level", 8);
      EXPECT_TRUE(p.IsSaving());
      EXPECT_TRUE(log.Contains("info: Prefs: store " + path + " is being saved again"));
    }
    Prefs again;
    EXPECT_TRUE(again.Open(path));
    EXPECT_EQ(again.GetInt("HightScore"), 5000);
    EXPECT_EQ(again.GetInt("Level"), 8);
    // The default "none" shows that the empty string was stored and the key not merely lost.
    EXPECT_EQ(again.GetString("TableData", "none"), "");
    EXPECT_EQ(again.GetFloat("BGMVolume"), 0.7f);
    auto aside = FilesStartingWith(dir.Path(), "store.db.corrupt-");
    std::erase_if(aside, [](const std::string& f) { return f.ends_with("-wal") || f.ends_with("-shm"); });
    // The read-only case could not move its damaged file earlier, so it must have done so once
    // writing came back; the full-disk case must not have moved a second one.
    EXPECT_EQ(aside.size(), c.damaged ? 1u : 0u);
  }
}

}  // namespace
}  // namespace engine
