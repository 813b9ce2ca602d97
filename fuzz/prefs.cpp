// The store opening a damaged file. The input is the store file; or, after a 'W' and two bytes
// that say where to cut, the store file and its write-ahead log. Whatever the bytes, Open gives
// a store that saves: a value set after it survives closing and opening again, the second open
// finds nothing wrong, and a file moved aside as damaged holds exactly the bytes it had.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/Prefs.h"
#include "fuzz/FuzzCommon.h"

namespace {
namespace fs = std::filesystem;

const fs::path& Dir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "stackwell-fuzz-prefs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Dir(), ec);
    });
    return fs::path(pattern);
  }();
  return dir;
}

void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!std::getenv("FUZZ_LOG")) QuietLog();  // FUZZ_LOG=1: see why an input failed
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Dir(), ec)) fs::remove_all(entry.path(), ec);
  const fs::path store = Dir() / "store.db";

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view main = bytes, wal;
  if (size >= 3 && data[0] == 'W') {
    const size_t cut = (static_cast<size_t>(data[1]) << 8 | data[2]) % size;
    main = bytes.substr(3, cut > 3 ? cut - 3 : 0);
    wal = bytes.substr(cut > 3 ? cut : 3);
  }
  Write(store, main);
  if (!wal.empty()) Write(store.string() + "-wal", wal);

  {
    engine::Prefs prefs;
    FUZZ_CHECK(prefs.Open(store.string()));
    FUZZ_CHECK(prefs.IsSaving());
    // Whatever came back reads without trouble.
    (void)prefs.GetInt("HightScore");
    (void)prefs.GetFloat("BGMVolume", 0.7f);
    (void)prefs.GetString("TableData");
    prefs.SetInt("HightScore", 1234);
    prefs.SetString("TableData", "{\"fuzz\":1}");
    prefs.Save();
  }
  {
    engine::LogCapture log;
    engine::Prefs prefs;
    FUZZ_CHECK(prefs.Open(store.string()));
    FUZZ_CHECK(prefs.IsSaving());
    FUZZ_CHECK(log.Lines().empty());
    FUZZ_CHECK(prefs.GetInt("HightScore") == 1234);
    FUZZ_CHECK(prefs.GetString("TableData") == "{\"fuzz\":1}");
  }
  // Nothing that was there is lost: a damaged file stays beside the store as it was.
  size_t files = 0, aside = 0;
  for (const auto& entry : fs::directory_iterator(Dir(), ec)) {
    files += entry.is_regular_file();
    const std::string name = entry.path().filename().string();
    if (name.rfind("store.db.corrupt-", 0) != 0 || name.ends_with("-wal") || name.ends_with("-shm")) continue;
    ++aside;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string kept{std::istreambuf_iterator<char>(in), {}};
    FUZZ_CHECK(kept == main);
  }
  FUZZ_CHECK(files >= 1);
  FUZZ_CHECK(aside <= 1);
  return 0;
}
