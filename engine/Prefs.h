#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The persistent key-value store: int, float and string values under text keys, kept in one
// SQLite file (WAL). Reads are served from an in-memory mirror; every Set is written through at
// once, so a crash loses nothing already set. A damaged file is moved aside and a fresh store
// started. Main thread only.
class Prefs {
 public:
  Prefs() = default;
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Opens (or creates) the store at `path`, creating its folder. ":memory:" gives a private
  // store. Returns false only when not even a fresh store could be made; values set afterwards
  // then live for this run only. Every problem gets an error line.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // A key stored as another type reads as the default.
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0.f) const;
  std::string GetString(std::string_view key, std::string_view def = "") const;
  bool HasKey(std::string_view key) const;

  // Committed at once. On a write failure the value still holds for this run.
  void SetInt(std::string_view key, int v);
  void SetFloat(std::string_view key, float v);
  void SetString(std::string_view key, std::string_view v);
  void DeleteKey(std::string_view key);

  // Durable checkpoint: the store file holds every value set so far, synced to disk.
  void Save();

  // The store the game uses (one per process; tests may Open/Close it).
  static Prefs& Current();

 private:
  using Value = std::variant<int, float, std::string>;
  struct Entry {
    Value value;
    bool stored = false;  // last write of this value reached the file
  };
  enum class OpenResult { Ok, Damaged, Unusable };

  OpenResult TryOpen(std::string& why);
  bool LoadRows(std::string& why, int& rc);
  bool MoveAside(std::string& aside);
  void CloseDb();
  template <class T>
  void Set(std::string_view key, T&& v);
  bool Write(std::string_view key, const Value& v);
  void WriteFailed(std::string_view what, std::string_view key, int rc);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* checkpoint_ = nullptr;
  bool readOnly_ = false;
  bool warnedNoStore_ = false;
  std::size_t writeErrors_ = 0;
  std::map<std::string, Entry, std::less<>> mirror_;
};

}  // namespace engine
