#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The persistent key-value store: int, float and string values under text keys, kept in one
// SQLite file (WAL). Reads are served from an in-memory mirror; every Set is written through at
// once, so a crash loses nothing already set.
//
// A damaged file (SQLite says corrupt or not a database, the integrity check fails, the header
// or the table is not ours) has every row that still reads copied into a fresh store, and is
// then moved aside, never deleted. A store that cannot be written (full disk, read-only folder
// or file) is not damage: the game plays on what could be read, and the unsaved changes are
// written when a later attempt succeeds. Main thread only.
class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;
  // Says whether a row read back from a damaged file is sound enough to copy into the fresh
  // store. Without one, every row of a valid shape is copied.
  using SalvageCheck = std::function<bool(std::string_view key, const Value& value)>;
  using Rows = std::map<std::string, Value, std::less<>>;

  Prefs() = default;
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Opens (or creates) the store at `path`, creating its folder. ":memory:" gives a private
  // store. Whatever happens the store is usable afterwards: it holds what could be read.
  // Returns true when changes are being saved; false when they live in memory until a later
  // attempt can write them (IsSaving). Every problem gets an error line.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // False while changes are not reaching the file; said once in the log when it starts and
  // once when it ends.
  bool IsSaving() const { return saving_; }

  // A key stored as another type reads as the default.
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0.f) const;
  std::string GetString(std::string_view key, std::string_view def = "") const;
  bool HasKey(std::string_view key) const;

  // Committed at once. On a write failure the value still holds for this run and is written
  // by a later attempt: at Save, or at a Set once the retry interval has passed.
  void SetInt(std::string_view key, int v);
  void SetFloat(std::string_view key, float v);
  void SetString(std::string_view key, std::string_view v);
  void DeleteKey(std::string_view key);

  // Durable checkpoint: the store file holds every value set so far, synced to disk. When
  // changes are waiting, it tries to write them first.
  void Save();

  void SetSalvageCheck(SalvageCheck check) { salvageCheck_ = std::move(check); }
  // How long a Set waits after a failed attempt before trying the file again.
  void SetRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }

  // The store the game uses (one per process; tests may Open/Close it).
  static Prefs& Current();

 private:
  struct Entry {
    Value value;
    bool stored = false;  // the file holds this value
  };
  enum class Access { ReadWrite, ReadOnly, Immutable };
  enum class Opened { Read, Damaged, Failed };

  Opened TryOpen(const std::string& file, Access access, Rows& rows, std::string& why);
  Opened ReadCopy(Rows& rows, std::string& why);
  void Salvage(Rows& rows);
  bool SetAsideDamaged(std::string& error);
  bool MoveAside(std::string& aside);
  bool Connect();
  bool Flush();
  void Retry(bool now);
  void NotSaving(const std::string& why);
  void CloseDb();
  template <class T>
  void Set(std::string_view key, T&& v);
  bool Write(std::string_view key, const Value& v);
  bool Erase(std::string_view key);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* checkpoint_ = nullptr;
  bool saving_ = true;
  bool damaged_ = false;  // the file at path_ is damaged and still waits to be moved aside
  std::string damage_;    // what was wrong with it
  std::chrono::steady_clock::time_point lastTry_{};
  std::chrono::milliseconds retryInterval_{5000};
  SalvageCheck salvageCheck_;
  std::map<std::string, Entry, std::less<>> mirror_;
  std::set<std::string, std::less<>> unsavedDeletes_;
};

}  // namespace engine
