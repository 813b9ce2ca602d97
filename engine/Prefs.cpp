#include "engine/Prefs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <stdlib.h>

#include <fmt/format.h>
#include <sqlite3.h>

#include "engine/Log.h"
#include "engine/RegularFile.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = Prefs::Value;
using Rows = Prefs::Rows;

constexpr std::string_view kMemory = ":memory:";
constexpr char kMagic[] = "SQLite format 3";  // with its NUL: the first 16 bytes of a store
// The store is a few KB; a file far beyond that is not worth reading whole for a salvage.
constexpr std::uintmax_t kMaxSalvageBytes = 64u << 20;

enum Type : int { kInt = 0, kFloat = 1, kString = 2 };

// Only what says the file itself is bad. I/O errors, a full disk, a missing permission or a
// lock say nothing about the bytes, and a file moved aside for them is a good save lost. Our
// statements are fixed and valid, so a plain SQL error while reading comes from the file's
// contents (an unknown schema format, a schema that does not parse).
bool IsDamage(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
      return true;
    default:  // I/O, full, can't open, read-only, permission, busy, locked, out of memory
      return false;
  }
}

std::string Describe(sqlite3* db, int rc) {
  return db ? fmt::format("{} ({})", sqlite3_errmsg(db), rc)
            : fmt::format("{} ({})", sqlite3_errstr(rc), rc);
}

// Runs one fixed statement; the first column of the first row goes to `first` if asked.
int Run(sqlite3* db, const char* sql, std::string* first = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool firstRow = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && firstRow) {
      const auto* text = sqlite3_column_text(stmt, 0);
      first->assign(text ? reinterpret_cast<const char*>(text) : "");
    }
    firstRow = false;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

// The file's first `limit` bytes (fewer when it is shorter; none when it cannot be read).
std::string ReadFile(const std::string& path, std::size_t limit) {
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    got = std::fread(bytes.data(), 1, limit, f);
    std::fclose(f);
  }
  bytes.resize(got);
  return bytes;
}

// Bytes 18 and 19 are the write and read versions, 1 (rollback journal) or 2 (WAL). SQLite opens
// a file with a higher write version read-only, for good: for us that is a damaged header.
std::optional<std::string> HeaderDamage(const std::string& path) {
  const std::string head = ReadFile(path, 100);
  if (head.size() < 100 || std::memcmp(head.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;  // empty, or not SQLite's: SQLite itself says so
  for (int at : {18, 19}) {
    const int version = static_cast<unsigned char>(head[static_cast<std::size_t>(at)]);
    if (version != 1 && version != 2)
      return fmt::format("header: {} version {}", at == 18 ? "write" : "read", version);
  }
  return std::nullopt;
}

// A WAL file starts with magic 0x377f0682/3, format 3007000 and a checksum over its first
// 24 bytes; one that does not is ignored by SQLite and wiped at the next write.
bool WalHeaderSound(const std::string& head) {
  if (head.size() < 32) return false;
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(head[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(head[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(head[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(head[at + 3]));
  };
  const std::uint32_t magic = be32(0);
  if ((magic & 0xFFFFFFFEu) != 0x377f0682u || be32(4) != 3007000u) return false;
  const bool bigEndian = (magic & 1) != 0;
  auto word = [&](std::size_t at) {
    if (bigEndian) return be32(at);
    return static_cast<std::uint32_t>(static_cast<unsigned char>(head[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(head[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(head[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(head[at + 3])) << 24;
  };
  std::uint32_t s0 = 0, s1 = 0;
  for (std::size_t at = 0; at < 24; at += 8) {
    s0 += word(at) + s1;
    s1 += word(at + 4) + s0;
  }
  return s0 == be32(24) && s1 == be32(28);
}

// The wal-index starts with two equal copies of a 48-byte header, version 3007000, marked
// initialised. Anything else is rebuilt from the WAL by SQLite without a word.
bool ShmHeaderSound(const std::string& head) {
  if (head.size() < 96) return false;
  std::uint32_t version = 0;
  std::memcpy(&version, head.data(), 4);  // native byte order
  return version == 3007000u && head[12] == 1 && std::memcmp(head.data(), head.data() + 48, 48) == 0;
}

// SQLite's URI form of a path: only '%', '?' and '#' need escaping.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#')
      uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    else
      uri += c;
  }
  return uri + "?immutable=1";
}

bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  // Bitwise for floats, so NaN equals itself and -0 differs from 0.
  if (const float* f = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

// An empty view may carry no pointer, and SQLite binds a null pointer as NULL, not "".
int BindKey(sqlite3_stmt* stmt, std::string_view key) {
  return sqlite3_bind_text(stmt, 1, key.data() ? key.data() : "", static_cast<int>(key.size()),
                           SQLITE_STATIC);
}

// Binds ?2 (type) and ?3 (value).
int BindValue(sqlite3_stmt* stmt, const Value& v) {
  if (const int* i = std::get_if<int>(&v)) {
    sqlite3_bind_int(stmt, 2, kInt);
    return sqlite3_bind_int(stmt, 3, *i);
  }
  if (const float* f = std::get_if<float>(&v)) {
    sqlite3_bind_int(stmt, 2, kFloat);
    return sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
  }
  const std::string& s = std::get<std::string>(v);
  sqlite3_bind_int(stmt, 2, kString);
  return sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// One row of `SELECT key, type, value`, or nothing when its shape is not one we write.
std::optional<std::pair<std::string, Value>> ReadRow(sqlite3_stmt* select) {
  if (sqlite3_column_type(select, 0) != SQLITE_TEXT) return std::nullopt;
  const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
  if (!keyText) return std::nullopt;
  std::string key(keyText, static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
  const int valueType = sqlite3_column_type(select, 2);
  if (sqlite3_column_type(select, 1) != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 type = sqlite3_column_int64(select, 1);
  if (type == kInt && valueType == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_column_int64(select, 2);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      return std::nullopt;
    return std::pair{std::move(key), Value(static_cast<int>(v))};
  }
  if (type == kFloat && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER))
    return std::pair{std::move(key), Value(static_cast<float>(sqlite3_column_double(select, 2)))};
  if (type == kFloat && valueType == SQLITE_NULL)  // SQLite keeps NaN as NULL
    return std::pair{std::move(key), Value(std::numeric_limits<float>::quiet_NaN())};
  if (type == kString && valueType == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
    std::string s = text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 2)))
                         : std::string();
    return std::pair{std::move(key), Value(std::move(s))};
  }
  return std::nullopt;
}

// Reads rows in key order (or reverse) into `rows` until the end or the first row SQLite
// cannot read. Keys already in `rows` are kept as they are. Returns the SQLite code it stopped on.
int Scan(sqlite3* db, bool reverse, Rows& rows, std::size_t& badShape) {
  sqlite3_stmt* select = nullptr;
  int rc = sqlite3_prepare_v2(db,
                              reverse ? "SELECT key, type, value FROM prefs ORDER BY key DESC"
                                      : "SELECT key, type, value FROM prefs ORDER BY key",
                              -1, &select, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    auto row = ReadRow(select);
    if (!row) {
      ++badShape;
      continue;
    }
    rows.emplace(std::move(row->first), std::move(row->second));
  }
  sqlite3_finalize(select);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

Prefs::~Prefs() { Close(); }

Prefs& Prefs::Current() {
  static Prefs prefs;
  return prefs;
}

bool Prefs::Open(const std::string& path) {
  Close();
  path_ = path;
  if (path.empty()) {
    NotSaving("no store path given");
    return false;
  }
  const bool onDisk = path != kMemory;
  if (onDisk) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec)
      Log::Error(fmt::format("Prefs: cannot create folder {}: {}", parent.string(), ec.message()));
  }
  // Looked at before SQLite opens the file: it ignores a bad journal or index without a word
  // and replaces it at the next write.
  std::error_code ec;
  const std::string wal = path + "-wal", shm = path + "-shm";
  // Shorter than its header, it is a first write cut short, which held nothing yet.
  std::uintmax_t walSize = onDisk && fs::is_regular_file(wal, ec) ? fs::file_size(wal, ec) : 0;
  const bool walGarbage = walSize >= 32 && !ec && !WalHeaderSound(ReadFile(wal, 32));
  bool shmGarbage = false;
  if (onDisk && fs::is_regular_file(shm, ec) && fs::file_size(shm, ec) > 0 && !ec) {
    const std::string head = ReadFile(shm, 96);
    shmGarbage = head.find_first_not_of('\0') != std::string::npos && !ShmHeaderSound(head);
  }

  Rows rows;
  std::string why;
  Opened result = TryOpen(path_, Access::ReadWrite, rows, why);
  if (result == Opened::Failed) {
    // Not the file's fault (a read-only folder, a full disk): read it as far as we can.
    std::string readWhy;
    bool withoutJournal = false;
    result = TryOpen(path_, Access::ReadOnly, rows, readWhy);
    if (result == Opened::Failed && fs::exists(wal, ec)) result = ReadCopy(rows, readWhy);
    if (result == Opened::Failed) {
      result = TryOpen(path_, Access::Immutable, rows, readWhy);
      withoutJournal = fs::exists(wal, ec);
    }
    if (result == Opened::Failed)
      Log::Error(fmt::format("Prefs: cannot read store {} ({}); the game starts from defaults",
                             path, readWhy));
    else if (result == Opened::Read && withoutJournal)
      Log::Error(fmt::format("Prefs: read store {} without its write-ahead log; the latest "
                             "changes may be missing until it can be opened again",
                             path));
    if (result == Opened::Damaged) why = readWhy;
  }
  if (result == Opened::Damaged) {
    // The journal and index go aside with the file; the one line below says it all.
    damage_ = why;
    Salvage(rows);
    for (auto& [key, value] : rows) mirror_.emplace(key, Entry{std::move(value), false});
    damaged_ = true;
    return Connect();
  }
  if (walGarbage)
    Log::Error(fmt::format("Prefs: {} is not a write-ahead log ({} bytes); SQLite ignores it and "
                           "the next write replaces it",
                           wal, walSize));
  if (shmGarbage)
    Log::Info(fmt::format("Prefs: {} is not a valid index of the write-ahead log; it is rebuilt",
                          shm));
  for (auto& [key, value] : rows) mirror_.emplace(key, Entry{std::move(value), true});
  if (upsert_) return true;
  NotSaving(why);
  return false;
}

Prefs::Opened Prefs::TryOpen(const std::string& file, Access access, Rows& rows, std::string& why) {
  rows.clear();
  std::vector<std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)>> badKeys;
  bool readsDone = false;
  auto fail = [&](int rc, std::string what) {
    why = std::move(what);
    CloseDb();
    // Once the file has read back whole, a failure is the place (folder, disk), not the file:
    // the rows stand, only writing is off.
    if (readsDone) return Opened::Read;
    return IsDamage(rc) ? Opened::Damaged : Opened::Failed;
  };
  if (file != kMemory)
    if (auto bad = HeaderDamage(file)) return fail(SQLITE_CORRUPT, *bad);

  int rc = access == Access::ReadWrite
               ? sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
           : access == Access::ReadOnly
               ? sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr)
               : sqlite3_open_v2(ImmutableUri(file).c_str(), &db_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open: " + Describe(db_, rc));
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
  // Until the file proves sound, closing must not fold its journal into it.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Read-only checks first: the damaged file must reach the aside copy untouched. The full
  // check: the quick one misses rows out of key order, where writes then go astray.
  std::string check;
  rc = Run(db_, "PRAGMA integrity_check(1)", &check);
  if (rc != SQLITE_OK) return fail(rc, "check: " + Describe(db_, rc));
  if (check != "ok") {
    std::replace(check.begin(), check.end(), '\n', ' ');  // one log line
    return fail(SQLITE_CORRUPT, "check: " + check);
  }

  // Our one table is `key, type, value` with the key as primary key; anything else under
  // that name is not a store we can trust.
  sqlite3_stmt* info = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &info, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "schema: " + Describe(db_, rc));
  static constexpr const char* kColumns[] = {"key", "type", "value"};
  int columns = 0;
  bool schemaOk = true;
  while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    const bool pk = sqlite3_column_int(info, 5) != 0;
    if (columns >= 3 || !name || std::string_view(name) != kColumns[columns] ||
        pk != (columns == 0))
      schemaOk = false;
    ++columns;
  }
  sqlite3_finalize(info);
  if (rc != SQLITE_DONE) return fail(rc, "schema: " + Describe(db_, rc));
  const bool hasTable = columns > 0;
  if (hasTable && (!schemaOk || columns != 3))
    return fail(SQLITE_CORRUPT, "table prefs has the wrong columns");

  if (hasTable) {
    // Every row must come back, in strictly rising key order, or the file is damaged. A row of
    // a bad shape is dropped with a log line; the rest of the store stays.
    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs ORDER BY key", -1, &select,
                            nullptr);
    if (rc != SQLITE_OK) return fail(rc, "read: " + Describe(db_, rc));
    std::string previous;
    bool first = true, ordered = true;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      auto row = ReadRow(select);
      if (!row) {
        badKeys.emplace_back(sqlite3_value_dup(sqlite3_column_value(select, 0)), &sqlite3_value_free);
        continue;
      }
      if (!first && !(previous < row->first)) {
        ordered = false;
        break;
      }
      first = false;
      previous = row->first;
      rows.insert_or_assign(std::move(row->first), std::move(row->second));
    }
    sqlite3_finalize(select);
    if (!ordered) {
      rows.clear();
      return fail(SQLITE_CORRUPT, "read: rows out of key order");
    }
    if (rc != SQLITE_DONE) {
      rows.clear();
      return fail(rc, "read: " + Describe(db_, rc));
    }
    if (!badKeys.empty())
      Log::Error(fmt::format("Prefs: store {} had {} damaged entries; they read as defaults",
                             path_, badKeys.size()));
  }
  readsDone = true;

  if (access != Access::ReadWrite) return fail(SQLITE_READONLY, "opened for reading only");
  if (sqlite3_db_readonly(db_, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");
  if (path_ != kMemory) {
    std::string mode;
    rc = Run(db_, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc, "journal mode: " + Describe(db_, rc));
    if (mode != "wal")
      Log::Error(fmt::format("Prefs: store {} runs in {} mode, not wal", path_, mode));
  }
  rc = Run(db_, "PRAGMA synchronous=NORMAL");
  if (rc != SQLITE_OK) return fail(rc, "synchronous: " + Describe(db_, rc));
  if (!hasTable) {
    rc = Run(db_,
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
             " WITHOUT ROWID");
    if (rc != SQLITE_OK) return fail(rc, "create table: " + Describe(db_, rc));
  }
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } const statements[] = {
      {&upsert_,
       "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
      {&erase_, "DELETE FROM prefs WHERE key = ?1"},
      {&checkpoint_, "PRAGMA wal_checkpoint(TRUNCATE)"},
  };
  for (const auto& s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare: " + Describe(db_, rc));
  }
  // Damaged entries would be reported again at every start; they hold nothing readable.
  if (!badKeys.empty()) {
    sqlite3_stmt* drop = nullptr;
    rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key IS ?1", -1, &drop, nullptr);
    for (std::size_t i = 0; rc == SQLITE_OK && i < badKeys.size(); ++i) {
      sqlite3_bind_value(drop, 1, badKeys[i].get());
      const int step = sqlite3_step(drop);
      rc = step == SQLITE_DONE ? SQLITE_OK : step;
      sqlite3_reset(drop);
    }
    sqlite3_finalize(drop);
    if (rc != SQLITE_OK) return fail(rc, "remove damaged entries: " + Describe(db_, rc));
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return Opened::Read;
}

// Reading a journal takes an index beside it, which a read-only folder or a full disk may not
// allow: a private copy of the two files elsewhere reads whole.
Prefs::Opened Prefs::ReadCopy(Rows& rows, std::string& why) {
  std::error_code ec;
  std::string folder = (fs::temp_directory_path(ec) / "stackwell-store-XXXXXX").string();
  if (ec || !::mkdtemp(folder.data())) return Opened::Failed;
  const std::string copy = (fs::path(folder) / "store.db").string();
  Opened result = Opened::Failed;
  std::string copyWhy;
  if (CopyRegularFile(path_, copy, copyWhy) && CopyRegularFile(path_ + "-wal", copy + "-wal", copyWhy)) {
    result = TryOpen(copy, Access::ReadOnly, rows, why);
    why = "copy: " + why;
  }
  CloseDb();
  fs::remove_all(folder, ec);
  return result;
}

// Copies into `rows` every row of the damaged file that still reads: through SQLite as the
// file stands (key order from both ends, so one bad page costs only its own rows), and when
// that gives nothing, from a private copy whose header is set right. The file is not touched.
void Prefs::Salvage(Rows& rows) {
  rows.clear();
  std::size_t badShape = 0;
  for (Access access : {Access::ReadOnly, Access::Immutable}) {
    sqlite3* db = nullptr;
    const int rc = access == Access::ReadOnly
                       ? sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
                       : sqlite3_open_v2(ImmutableUri(path_).c_str(), &db,
                                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      Scan(db, false, rows, badShape);
      Scan(db, true, rows, badShape);
    }
    sqlite3_close_v2(db);
    if (!rows.empty()) break;
  }
  // Keys the file gave up above may still be in the copy (without the journal's newer values).
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path_, ec);
  if (!ec && size >= 100 && size <= kMaxSalvageBytes) {
    std::string bytes = ReadFile(path_, static_cast<std::size_t>(size));
    unsigned pageSize = static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || !std::has_single_bit(pageSize)) {
      pageSize = 4096;  // what we write
      bytes[16] = 0x10;
      bytes[17] = 0;
    }
    bytes.resize(bytes.size() / pageSize * pageSize);  // a cut file ends in a part page
    if (bytes.size() >= 100) {
      std::memcpy(bytes.data(), kMagic, sizeof kMagic);
      bytes[18] = bytes[19] = 1;  // no journal in memory
      std::memset(bytes.data() + 28, 0, 4);  // page count: take the size as it is
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
          sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(bytes.data()),
                              static_cast<sqlite3_int64>(bytes.size()),
                              static_cast<sqlite3_int64>(bytes.size()),
                              SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
        Scan(db, false, rows, badShape);
        Scan(db, true, rows, badShape);
      }
      sqlite3_close_v2(db);
    }
  }
  if (salvageCheck_)
    std::erase_if(rows, [&](const auto& row) { return !salvageCheck_(row.first, row.second); });
}

// Moves the damaged file aside and logs it; the whole mirror then goes into the fresh store.
bool Prefs::SetAsideDamaged(std::string& error) {
  std::string aside;
  if (!MoveAside(aside)) {
    error = aside;
    return false;
  }
  damaged_ = false;
  for (auto& [key, entry] : mirror_) entry.stored = false;
  if (aside.empty())
    Log::Error(fmt::format("Prefs: store {} could not be opened ({}); starting a fresh store",
                           path_, damage_));
  else
    Log::Error(fmt::format(
        "Prefs: store {} is damaged ({}); moved it to {} and started a fresh store with the {} "
        "entries that could still be read",
        path_, damage_, aside, mirror_.size()));
  return true;
}

// Renames the file and its -wal/-shm companions to "<path>.corrupt-<timestamp>[-n]" so the
// companions still pair with it. An empty `aside` means there was nothing at the path; on
// failure it holds the reason.
bool Prefs::MoveAside(std::string& aside) {
  aside.clear();
  std::error_code ec;
  const fs::path main(path_);
  const bool exists = fs::symlink_status(main, ec).type() != fs::file_type::not_found;
  if (!exists) {
    // Stray companions would be replayed into the fresh store; keep them aside too.
    bool any = false;
    for (const char* suffix : {"-wal", "-shm"}) any |= fs::exists(path_ + suffix, ec);
    if (!any) return true;
  }
  const std::string base = path_ + ".corrupt-" + Timestamp();
  aside = base;
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
    aside = fmt::format("{}-{}", base, n);
  if (exists) {
    fs::rename(main, aside, ec);
    if (ec) {
      // Said by the caller, once: a read-only folder fails here at every retry.
      aside = ec.message();
      return false;
    }
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string from = path_ + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, aside + suffix, ec);
    if (ec) {
      // A leftover journal would be read into the fresh store; removing it is the lesser loss.
      Log::Error(fmt::format("Prefs: cannot move {} aside ({}); removing it", from, ec.message()));
      fs::remove(from, ec);
      if (ec) return false;
    }
  }
  return true;
}

// Opens the file for writing and writes every change it lacks. A damaged file found on the way
// is moved aside first.
bool Prefs::Connect() {
  lastTry_ = std::chrono::steady_clock::now();
  CloseDb();
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    if (damaged_ && !SetAsideDamaged(error)) {
      NotSaving(fmt::format("it is damaged ({}) and cannot be moved aside yet: {}; playing on the {} "
                            "entries that could be read",
                            damage_, error, mirror_.size()));
      return false;
    }
    Rows rows;
    std::string why;
    const Opened result = TryOpen(path_, Access::ReadWrite, rows, why);
    if (result == Opened::Damaged) {
      damaged_ = true;
      damage_ = why;
      continue;
    }
    if (!upsert_) {
      NotSaving(why);
      return false;
    }
    return Flush();
  }
  NotSaving(damage_);
  return false;
}

// Writes what the file lacks (unsaved values and deletions) in one transaction.
bool Prefs::Flush() {
  lastTry_ = std::chrono::steady_clock::now();
  std::size_t changes = unsavedDeletes_.size();
  for (const auto& [key, entry] : mirror_) changes += entry.stored ? 0 : 1;
  if (changes > 0) {
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 2; ++attempt) {
      rc = Run(db_, "BEGIN IMMEDIATE");
      bool ok = rc == SQLITE_OK;
      for (const std::string& key : unsavedDeletes_)
        if (ok) ok = Erase(key);
      for (const auto& [key, entry] : mirror_)
        if (ok && !entry.stored) ok = Write(key, entry.value);
      if (ok) ok = (rc = Run(db_, "COMMIT")) == SQLITE_OK;
      if (ok) break;
      if (rc == SQLITE_OK) rc = sqlite3_extended_errcode(db_);
      const std::string why = Describe(db_, rc);
      if (!sqlite3_get_autocommit(db_)) Run(db_, "ROLLBACK");
      // Every commit adds pages to the journal until a checkpoint; on a small disk that
      // alone fills it, and folding it into the file gives the room back.
      if (attempt == 0 && (rc & 0xff) == SQLITE_FULL && checkpoint_) {
        while (sqlite3_step(checkpoint_) == SQLITE_ROW) {
        }
        sqlite3_reset(checkpoint_);
        continue;
      }
      NotSaving(why);
      return false;
    }
    for (auto& [key, entry] : mirror_) entry.stored = true;
    unsavedDeletes_.clear();
  }
  if (!saving_)
    Log::Info(fmt::format("Prefs: store {} is being saved again; wrote {} waiting changes", path_,
                          changes));
  saving_ = true;
  return true;
}

// A Set retries at most once an interval, so a broken disk is not hammered every frame.
void Prefs::Retry(bool now) {
  if (path_.empty()) return;
  if (!now && std::chrono::steady_clock::now() - lastTry_ < retryInterval_) return;
  if (upsert_) {
    if (!Flush()) CloseDb();  // the next attempt opens the file afresh
  } else {
    Connect();
  }
}

void Prefs::NotSaving(const std::string& why) {
  lastTry_ = std::chrono::steady_clock::now();
  if (!saving_) return;
  saving_ = false;
  Log::Error(fmt::format("Prefs: cannot write store {} ({}); progress is not being saved, trying "
                         "again later",
                         path_.empty() ? "(none)" : path_, why));
}

void Prefs::CloseDb() {
  for (sqlite3_stmt** stmt : {&upsert_, &erase_, &checkpoint_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Prefs::Close() {
  CloseDb();
  mirror_.clear();
  unsavedDeletes_.clear();
  path_.clear();
  saving_ = true;
  damaged_ = false;
  damage_.clear();
}

int Prefs::GetInt(std::string_view key, int def) const {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return def;
  const int* v = std::get_if<int>(&it->second.value);
  return v ? *v : def;
}

float Prefs::GetFloat(std::string_view key, float def) const {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return def;
  const float* v = std::get_if<float>(&it->second.value);
  return v ? *v : def;
}

std::string Prefs::GetString(std::string_view key, std::string_view def) const {
  auto it = mirror_.find(key);
  if (it != mirror_.end())
    if (const std::string* v = std::get_if<std::string>(&it->second.value)) return *v;
  return std::string(def);
}

bool Prefs::HasKey(std::string_view key) const { return mirror_.find(key) != mirror_.end(); }

void Prefs::SetInt(std::string_view key, int v) { Set(key, v); }
void Prefs::SetFloat(std::string_view key, float v) { Set(key, v); }
void Prefs::SetString(std::string_view key, std::string_view v) { Set(key, v); }

template <class T>
void Prefs::Set(std::string_view key, T&& v) {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) {
    it = mirror_.emplace(std::string(key), Entry{}).first;
  } else {
    // Setting the value it already holds costs nothing: no write, no allocation.
    if constexpr (std::is_same_v<std::decay_t<T>, std::string_view>) {
      const std::string* s = std::get_if<std::string>(&it->second.value);
      if (it->second.stored && s && *s == v) return;
    } else {
      if (it->second.stored && SameValue(it->second.value, Value(v))) return;
    }
  }
  if constexpr (std::is_same_v<std::decay_t<T>, std::string_view>) {
    if (std::string* s = std::get_if<std::string>(&it->second.value))
      s->assign(v);  // reuses the old buffer
    else
      it->second.value = std::string(v);
  } else {
    it->second.value = v;
  }
  if (!unsavedDeletes_.empty())
    if (auto gone = unsavedDeletes_.find(key); gone != unsavedDeletes_.end())
      unsavedDeletes_.erase(gone);  // the write replaces the row anyway
  it->second.stored = false;
  if (!saving_ || !upsert_) {
    if (saving_) NotSaving("no store is open");
    Retry(false);
    return;
  }
  if (Write(key, it->second.value)) {
    it->second.stored = true;
  } else {
    NotSaving(fmt::format("saving {}: {}", key, Describe(db_, sqlite3_extended_errcode(db_))));
  }
}

bool Prefs::Write(std::string_view key, const Value& v) {
  if (key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  int rc = BindKey(upsert_, key);
  if (rc == SQLITE_OK) rc = BindValue(upsert_, v);
  if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return rc == SQLITE_DONE;
}

bool Prefs::Erase(std::string_view key) {
  int rc = BindKey(erase_, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(erase_);
  sqlite3_reset(erase_);
  sqlite3_clear_bindings(erase_);
  return rc == SQLITE_DONE;
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return;
  mirror_.erase(it);
  if (saving_ && erase_) {
    if (Erase(key)) return;
    unsavedDeletes_.emplace(key);
    NotSaving(fmt::format("deleting {}: {}", key, Describe(db_, sqlite3_extended_errcode(db_))));
    return;
  }
  // Even a value that never reached the file may have an older row there.
  unsavedDeletes_.emplace(key);
  if (saving_) NotSaving("no store is open");
  Retry(false);
}

void Prefs::Save() {
  if (!saving_) Retry(true);
  if (!saving_ || !checkpoint_) return;
  int rc = sqlite3_step(checkpoint_);
  const bool busy = rc == SQLITE_ROW && sqlite3_column_int(checkpoint_, 0) != 0;
  while (rc == SQLITE_ROW) rc = sqlite3_step(checkpoint_);
  sqlite3_reset(checkpoint_);
  if (rc != SQLITE_DONE)
    Log::Error(fmt::format("Prefs: checkpoint of {} failed: {}", path_, Describe(db_, rc)));
  else if (busy)
    Log::Error(fmt::format("Prefs: checkpoint of {} was partial; another reader holds it", path_));
}

}  // namespace engine
