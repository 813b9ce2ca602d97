// The embedded store: one SQLite file, one connection behind a lock, in WAL mode.
#include <sqlite3.h>

#include <functional>
#include <map>
#include <mutex>

#include "server/LeaderboardStore.h"

namespace {

class SqliteStore final : public SqlLeaderboardStore {
 public:
  SqliteStore(std::string path, const StoreTimeouts& t) : path_(std::move(path)), t_(t) {}
  ~SqliteStore() override {
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
  }
  const char* Kind() const override { return "sqlite"; }

 protected:
  bool IsPostgres() const override { return false; }

  bool Connect(std::string& why) override {
    std::lock_guard lock(mutex_);
    // NOMUTEX leaves out SQLite's own locking, so the methods here take mutex_ before they touch
    // db_. A failed open can still leave a handle in db_, which the destructor closes.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      why = "cannot open " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      return false;
    }
    // Another process writing holds the file no longer than a statement may take.
    sqlite3_busy_timeout(db_, t_.statementMs);
    char* error = nullptr;
    // WAL mode is recorded in the file, but synchronous and foreign_keys hold for this connection
    // alone and must be set at each connect.
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr,
                     nullptr, &error) != SQLITE_OK) {
      why = path_ + ": " + (error ? error : "cannot be set up");
      sqlite3_free(error);
      return false;
    }
    return true;
  }

  bool CheckWritable(std::string& why) override {
    std::lock_guard lock(mutex_);
    if (sqlite3_db_readonly(db_, "main") == 1) {
      why = path_ + " cannot be written (the file is read-only to this user)";
      return false;
    }
    // A write lock taken and let go: the folder must take the journal too.
    char* error = nullptr;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr,
                     &error) != SQLITE_OK) {
      why = path_ + " cannot be written: " + (error ? error : "failed");
      sqlite3_free(error);
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    return true;
  }

  // Holds the lock from BEGIN to COMMIT, so other threads' statements cannot slip into the
  // transaction; Query calls made by work lock the recursive mutex again on the same thread. Ok is
  // returned only once COMMIT has succeeded. Another outcome of work, such as Unique, is rolled
  // back and returned as it is.
  Outcome Transaction(const std::function<Outcome()>& work) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so the wait for another process happens here
    // and not halfway, when a read would have to turn into a write.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      NoteCall(true, std::string("sqlite: ") + sqlite3_errmsg(db_));
      return Outcome::Failed;
    }
    Outcome outcome = Outcome::Failed;
    try {
      outcome = work();
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    if (outcome == Outcome::Ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return outcome;
    if (outcome == Outcome::Ok) {
      NoteCall(true, std::string("sqlite: ") + sqlite3_errmsg(db_));
      outcome = Outcome::Failed;
    }
    // SQLite ends the transaction by itself on some errors; autocommit is then on again and a
    // ROLLBACK would fail.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return outcome;
  }

  bool Script(std::string_view sql, std::string& why) override {
    std::lock_guard lock(mutex_);
    char* error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    why = error ? error : "failed";
    sqlite3_free(error);
    // A script that failed after its own BEGIN would otherwise leave the connection inside that
    // transaction for the next caller.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  Outcome Query(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows) override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = Prepared(sql);
    if (!stmt) {
      NoteCall(true, std::string("sqlite: ") + sqlite3_errmsg(db_));
      return Outcome::Failed;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite treats $1 as a name and numbers parameters by first appearance, so the index is
      // looked up. In AddTicket's UPDATE, $2 comes first and has index 1, while $1 has index 2. A
      // parameter the SQL does not mention is skipped.
      const std::string name = "$" + std::to_string(i + 1);
      const int at = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (at == 0) continue;
      if (const auto* v = std::get_if<int64_t>(&params[i])) {
        sqlite3_bind_int64(stmt, at, *v);
      } else if (const auto* t = std::get_if<std::string>(&params[i])) {
        sqlite3_bind_text(stmt, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(stmt, at);
      }
    }
    Outcome outcome = Outcome::Ok;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        if (!rows) continue;
        SqlRow row;
        const int n = sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
          switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(stmt, c))); break;
            case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
            default: {
              const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
              // Floats and blobs come out as strings too. The size is asked for after
              // sqlite3_column_text, since that call may convert the value and change its length.
              row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
            }
          }
        }
        rows->push_back(std::move(row));
        continue;
      }
      if (rc != SQLITE_DONE) {
        // A duplicate primary key has an extended code of its own, so it ends as Failed, not
        // Unique.
        outcome = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ? Outcome::Unique : Outcome::Failed;
        if (outcome == Outcome::Failed) NoteCall(true, std::string("sqlite: ") + sqlite3_errmsg(db_));
      }
      break;
    }
    if (outcome != Outcome::Failed) NoteCall(false);
    // The statement is cached and will be used again: left unfinished it could keep its read
    // transaction open, and a reset alone keeps the old bindings.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return outcome;
  }

 private:
  // Compiles a SQL text once and keeps it until the destructor, so values belong in parameters:
  // written into the text, each new value would add an entry. The caller must hold mutex_. A text
  // that fails to compile is not cached.
  sqlite3_stmt* Prepared(std::string_view sql) {
    std::string key(sql);
    if (auto it = statements_.find(key); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &stmt, nullptr) != SQLITE_OK) return nullptr;
    statements_.emplace(std::move(key), stmt);
    return stmt;
  }

  std::string path_;
  StoreTimeouts t_;
  std::recursive_mutex mutex_;  // a transaction holds it across its statements
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<LeaderboardStore> OpenSqliteStore(const std::string& path, std::string& why, const StoreTimeouts& timeouts) {
  auto store = std::make_unique<SqliteStore>(path, timeouts);
  if (!store->Open(why)) return nullptr;
  return store;
}
