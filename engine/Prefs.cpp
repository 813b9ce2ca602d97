#include "engine/Prefs.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>

#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMemory = ":memory:";
// Keeps a broken disk from flooding the log when a value is set every frame.
constexpr std::size_t kMaxWriteErrorsLogged = 20;

enum Type : int { kInt = 0, kFloat = 1, kString = 2 };

bool IsDamage(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_ERROR:
      return true;
    default:  // busy, locked, full, read-only, out of memory: the file itself may be fine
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

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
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
int BindValue(sqlite3_stmt* stmt, const std::variant<int, float, std::string>& v) {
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
    Log::Error("Prefs: no store path given; changes last for this run only");
    return false;
  }
  if (path != kMemory) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec)
      Log::Error(fmt::format("Prefs: cannot create folder {}: {}", parent.string(), ec.message()));
  }

  std::string why;
  OpenResult result = TryOpen(why);
  if (result == OpenResult::Damaged && path != kMemory) {
    std::string aside;
    if (!MoveAside(aside)) {
      Log::Error(fmt::format(
          "Prefs: store {} is damaged ({}) and could not be moved aside; changes last for this "
          "run only",
          path, why));
      return false;
    }
    if (aside.empty())
      Log::Error(fmt::format("Prefs: store {} could not be opened ({}); starting a fresh store",
                             path, why));
    else
      Log::Error(fmt::format(
          "Prefs: store {} is damaged ({}); moved it to {} and started a fresh store", path, why,
          aside));
    why.clear();
    result = TryOpen(why);
  }
  if (result != OpenResult::Ok) {
    Log::Error(fmt::format("Prefs: cannot open store {} ({}); changes last for this run only",
                           path, why));
    return false;
  }
  if (readOnly_)
    Log::Error(fmt::format("Prefs: store {} is read-only; changes last for this run only", path));
  return true;
}

Prefs::OpenResult Prefs::TryOpen(std::string& why) {
  bool readsDone = false;
  auto fail = [&](int rc, std::string what) {
    why = std::move(what);
    CloseDb();
    // Once the file has read back whole, a failure is the place (folder, disk), not the file.
    return IsDamage(rc) && !readsDone ? OpenResult::Damaged : OpenResult::Unusable;
  };

  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open: " + Describe(db_, rc));
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
  // Until the file proves sound, closing must not fold its journal into it.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Read-only checks first: the damaged file must reach the aside copy untouched.
  std::string check;
  rc = Run(db_, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return fail(rc, "check: " + Describe(db_, rc));
  if (check != "ok") return fail(SQLITE_CORRUPT, "check: " + check);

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
    return fail(SQLITE_SCHEMA, "table prefs has the wrong columns");
  if (hasTable && !LoadRows(why, rc)) return fail(rc, why);
  readsDone = true;

  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
  if (!readOnly_) {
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
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return OpenResult::Ok;
}

// The test read: every row must come back, or the file is damaged. A row of a bad shape is
// dropped with a log line; the rest of the store stays.
bool Prefs::LoadRows(std::string& why, int& rc) {
  sqlite3_stmt* select = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &select, nullptr);
  if (rc != SQLITE_OK) {
    why = "read: " + Describe(db_, rc);
    return false;
  }
  std::size_t skipped = 0;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    if (sqlite3_column_type(select, 0) != SQLITE_TEXT) {
      ++skipped;
      continue;
    }
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    if (!keyText) {
      ++skipped;
      continue;
    }
    std::string key(keyText, static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    const int valueType = sqlite3_column_type(select, 2);
    const sqlite3_int64 type = sqlite3_column_int64(select, 1);
    Value value;
    if (type == kInt && valueType == SQLITE_INTEGER) {
      const sqlite3_int64 v = sqlite3_column_int64(select, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        ++skipped;
        continue;
      }
      value = static_cast<int>(v);
    } else if (type == kFloat && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
      value = static_cast<float>(sqlite3_column_double(select, 2));
    } else if (type == kFloat && valueType == SQLITE_NULL) {
      value = std::numeric_limits<float>::quiet_NaN();  // SQLite keeps NaN as NULL
    } else if (type == kString && valueType == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
      value = text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 2)))
                   : std::string();
    } else {
      ++skipped;
      continue;
    }
    mirror_.insert_or_assign(std::move(key), Entry{std::move(value), true});
  }
  sqlite3_finalize(select);
  if (rc != SQLITE_DONE) {
    why = "read: " + Describe(db_, rc);
    mirror_.clear();
    return false;
  }
  rc = SQLITE_OK;
  if (skipped > 0)
    Log::Error(fmt::format("Prefs: store {} had {} damaged entries; they read as defaults", path_,
                           skipped));
  return true;
}

// Renames the file and its -wal/-shm companions to "<path>.corrupt-<timestamp>[-n]" so the
// companions still pair with it. An empty `aside` means there was nothing at the path.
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
      Log::Error(fmt::format("Prefs: cannot move {} to {}: {}", path_, aside, ec.message()));
      aside.clear();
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

void Prefs::CloseDb() {
  for (sqlite3_stmt** stmt : {&upsert_, &erase_, &checkpoint_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  readOnly_ = false;
}

void Prefs::Close() {
  CloseDb();
  mirror_.clear();
  warnedNoStore_ = false;
  writeErrors_ = 0;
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
  it->second.stored = Write(key, it->second.value);
}

bool Prefs::Write(std::string_view key, const Value& v) {
  if (!upsert_) {
    if (!warnedNoStore_) {
      warnedNoStore_ = true;
      Log::Error(fmt::format("Prefs: no writable store; {} and later changes last for this run only",
                             key));
    }
    return false;
  }
  if (key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    WriteFailed("save", "(overlong key)", SQLITE_TOOBIG);
    return false;
  }
  int rc = BindKey(upsert_, key);
  if (rc == SQLITE_OK) rc = BindValue(upsert_, v);
  if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) {
    WriteFailed("save", key, rc);
    return false;
  }
  return true;
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return;
  mirror_.erase(it);
  if (!erase_) return;
  int rc = BindKey(erase_, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(erase_);
  sqlite3_reset(erase_);
  sqlite3_clear_bindings(erase_);
  if (rc != SQLITE_DONE) WriteFailed("delete", key, rc);
}

void Prefs::Save() {
  if (!checkpoint_) return;
  int rc = sqlite3_step(checkpoint_);
  const bool busy = rc == SQLITE_ROW && sqlite3_column_int(checkpoint_, 0) != 0;
  while (rc == SQLITE_ROW) rc = sqlite3_step(checkpoint_);
  sqlite3_reset(checkpoint_);
  if (rc != SQLITE_DONE)
    Log::Error(fmt::format("Prefs: checkpoint of {} failed: {}", path_, Describe(db_, rc)));
  else if (busy)
    Log::Error(fmt::format("Prefs: checkpoint of {} was partial; another reader holds it", path_));
}

void Prefs::WriteFailed(std::string_view what, std::string_view key, int rc) {
  ++writeErrors_;
  if (writeErrors_ > kMaxWriteErrorsLogged) return;
  Log::Error(fmt::format("Prefs: cannot {} {} in {}: {}; the change holds for this run only",
                         what, key, path_, Describe(db_, rc)));
  if (writeErrors_ == kMaxWriteErrorsLogged)
    Log::Error("Prefs: further store write errors are not logged");
}

}  // namespace engine
