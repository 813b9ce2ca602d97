// The shared store: PostgreSQL through libpq, a few connections each used by one call at a time.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <condition_variable>
#include <vector>

#include <libpq-fe.h>

#include "server/LeaderboardStore.h"

namespace {

// Runs the shared SQL statements over a fixed pool of libpq connections. Connect fills the pool,
// and it has to succeed before anything else runs, because Script and Query each borrow one
// connection through a Lease and would wait forever on an empty pool. The mutex guards only the
// free list; a borrowed connection is used without a lock since no other call can hold it.
class PostgresStore final : public SqlLeaderboardStore {
 public:
  PostgresStore(std::string conninfo, int connections) : conninfo_(std::move(conninfo)), size_(connections) {}
  ~PostgresStore() override {
    for (PGconn* c : all_) PQfinish(c);
  }
  const char* Kind() const override { return "postgresql"; }

 protected:
  bool IsPostgres() const override { return true; }

  bool Connect(std::string& why) override {
    for (int i = 0; i < size_; ++i) {
      PGconn* c = PQconnectdb(conninfo_.c_str());
      if (PQstatus(c) != CONNECTION_OK) {
        // The message names the host and the user, never the password.
        why = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(c);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        // A failed attempt still yields a connection object that must be freed, and its message
        // dies with it, so why is filled first. Connections opened in earlier rounds are already
        // in all_ and are closed by the destructor.
        PQfinish(c);
        return false;
      }
      PQclear(PQexec(c, "SET client_min_messages TO warning"));  // no notices on stderr
      all_.push_back(c);
      free_.push_back(c);
    }
    return true;
  }

  bool Script(std::string_view sql, std::string& why) override {
    Lease lease(*this);
    PGresult* r = PQexec(lease.conn, std::string(sql).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) {
      why = PQresultErrorMessage(r);
      // A script that fails inside its own transaction leaves the session in an aborted state,
      // where later statements are refused. Rolling back here lets the next borrower start afresh.
      PQclear(PQexec(lease.conn, "ROLLBACK"));
    }
    PQclear(r);
    return ok;
  }

  Outcome Query(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows) override {
    Lease lease(*this);
    std::vector<std::string> texts;
    // The reserve is required: values keeps pointers into these strings, and a reallocation could
    // move short ones and leave the pointers dangling. One text is added per parameter, so the
    // capacity is never exceeded.
    texts.reserve(params.size());
    std::vector<const char*> values;
    for (const SqlValue& p : params) {
      if (const auto* v = std::get_if<int64_t>(&p)) {
        texts.push_back(std::to_string(*v));
        values.push_back(texts.back().c_str());
      } else if (const auto* t = std::get_if<std::string>(&p)) {
        texts.push_back(*t);
        values.push_back(texts.back().c_str());
      } else {
        texts.emplace_back();
        values.push_back(nullptr);
      }
    }
    PGresult* r = PQexecParams(lease.conn, std::string(sql).c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    Outcome outcome = Outcome::Ok;
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK && rows) {
      const int n = PQntuples(r), m = PQnfields(r);
      for (int i = 0; i < n; ++i) {
        SqlRow row;
        for (int j = 0; j < m; ++j) {
          if (PQgetisnull(r, i, j)) {
            row.emplace_back(std::monostate{});
            continue;
          }
          const Oid type = PQftype(r, j);
          const char* v = PQgetvalue(r, i, j);
          // Results arrive as text, so columns of these three type ids are parsed into int64 and
          // the rest stay strings, taken with their explicit length.
          if (type == 20 || type == 21 || type == 23) row.emplace_back(static_cast<int64_t>(std::strtoll(v, nullptr, 10)));
          else row.emplace_back(std::string(v, static_cast<std::size_t>(PQgetlength(r, i, j))));
        }
        rows->push_back(std::move(row));
      }
    } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      // The state is null when the server sent none, as after a lost connection, and that counts
      // as Failed. A unique violation is an expected answer, so it is not logged.
      outcome = state && std::string(state) == "23505" ? Outcome::Unique : Outcome::Failed;
      if (outcome == Outcome::Failed) std::fprintf(stderr, "stackwell-api: postgresql: %s", PQresultErrorMessage(r));
      // Reconnects in place so that the pool keeps its size. The statement that failed is not
      // repeated; its caller gets Failed.
      if (PQstatus(lease.conn) != CONNECTION_OK) PQreset(lease.conn);
    }
    PQclear(r);
    return outcome;
  }

 private:
  // Borrows a connection for one scope. With four connections, a fifth caller sleeps until a Lease
  // ends. A thread holding one must not take a second, or callers could all wait on each other.
  struct Lease {
    explicit Lease(PostgresStore& s) : store(s) {
      std::unique_lock lock(s.mutex_);
      s.returned_.wait(lock, [&s] { return !s.free_.empty(); });
      conn = s.free_.back();
      s.free_.pop_back();
    }
    ~Lease() {
      {
        std::lock_guard lock(store.mutex_);
        store.free_.push_back(conn);
      }
      store.returned_.notify_one();
    }
    PostgresStore& store;
    PGconn* conn = nullptr;
  };

  std::string conninfo_;
  int size_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<PGconn*> all_;
  std::vector<PGconn*> free_;
};

}  // namespace

std::unique_ptr<LeaderboardStore> OpenPostgresStore(const std::string& conninfo, std::string& why) {
  auto store = std::make_unique<PostgresStore>(conninfo, 4);
  if (!store->Open(why)) return nullptr;
  return store;
}
