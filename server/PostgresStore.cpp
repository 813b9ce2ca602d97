// The shared store: PostgreSQL through libpq, a few connections each used by one call at a time.
// Every wait is bounded (a free connection, connecting, each statement), and the sockets have TCP
// keepalives, so a database that is down, hung or cut off fails calls in about a second instead
// of holding the threads that make them.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <libpq-fe.h>

#include "server/LeaderboardStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Unique violation.
constexpr const char* kUniqueViolation = "23505";
// The key every server takes before touching the schema.
constexpr const char* kMigrationLock = "7245100";

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Waits until the connection's socket is ready for `events`, or the deadline; false on timeout.
bool WaitSocket(PGconn* c, short events, Clock::time_point deadline) {
  const int fd = PQsocket(c);
  if (fd < 0) return false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

class PostgresStore final : public SqlLeaderboardStore {
 public:
  PostgresStore(std::string conninfo, const StoreTimeouts& t) : conninfo_(std::move(conninfo)), t_(t) {
    slots_.resize(static_cast<std::size_t>(std::max(1, t_.connections)));
    for (std::size_t i = 0; i < slots_.size(); ++i) free_.push_back(i);
  }
  ~PostgresStore() override {
    UnlockMigrations();
    for (PGconn* c : slots_)
      if (c) PQfinish(c);
  }
  const char* Kind() const override { return "postgresql"; }

 protected:
  bool IsPostgres() const override { return true; }

  bool Connect(std::string& why) override {
    // All at start, so a wrong address or password stops the start rather than the first player.
    for (PGconn*& c : slots_) {
      c = Dial(why);
      if (!c) return false;
    }
    return true;
  }

  bool LockMigrations(std::string& why) override {
    // A session lock on a connection of its own, held while the pool's connections migrate.
    lockConn_ = Dial(why);
    if (!lockConn_) return false;
    PGresult* r = PQexec(lockConn_, (std::string("SELECT pg_advisory_lock(") + kMigrationLock + ")").c_str());
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) why = "cannot take the migration lock: " + Trimmed(PQresultErrorMessage(r));
    PQclear(r);
    return ok;
  }

  void UnlockMigrations() override {
    if (!lockConn_) return;
    PQclear(PQexec(lockConn_, (std::string("SELECT pg_advisory_unlock(") + kMigrationLock + ")").c_str()));
    PQfinish(lockConn_);
    lockConn_ = nullptr;
  }

  bool CheckWritable(std::string& why) override {
    std::vector<SqlRow> rows;
    if (Query("SELECT CASE WHEN pg_is_in_recovery() THEN 'the database is a read-only standby'"
              " WHEN current_setting('transaction_read_only') = 'on' THEN 'transactions are read-only'"
              " WHEN to_regclass('players') IS NOT NULL AND NOT (has_table_privilege('players', 'INSERT, UPDATE, SELECT')"
              " AND has_table_privilege('scores', 'INSERT, SELECT')) THEN 'the role may not write the tables'"
              " ELSE '' END",
              {}, &rows) != Outcome::Ok ||
        rows.empty()) {
      why = "cannot check the rights: " + LastFailure();
      return false;
    }
    const auto* problem = std::get_if<std::string>(&rows[0][0]);
    if (problem && !problem->empty()) {
      why = "the store cannot be written: " + *problem;
      return false;
    }
    return true;
  }

  bool Script(std::string_view sql, std::string& why) override {
    Lease lease(*this);
    if (!lease.conn) {
      why = lease.why;
      return false;
    }
    // Migrations may take long on a big board: no statement limit of ours or the server's.
    PGresult* r = nullptr;
    if (PQsendQuery(lease.conn, "SET statement_timeout = 0") && Collect(lease.conn, Clock::time_point::max(), &r))
      PQclear(r);
    r = nullptr;
    const bool sent = PQsendQuery(lease.conn, std::string(sql).c_str()) == 1;
    const bool done = sent && Collect(lease.conn, Clock::time_point::max(), &r);
    const bool ok = done && r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
    if (!ok) {
      why = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(lease.conn));
      PGresult* rb = nullptr;
      if (PQsendQuery(lease.conn, "ROLLBACK") && Collect(lease.conn, Clock::now() + std::chrono::seconds(5), &rb))
        PQclear(rb);
    }
    if (r) PQclear(r);
    r = nullptr;
    const std::string restore = "SET statement_timeout = " + std::to_string(t_.statementMs);
    if (PQsendQuery(lease.conn, restore.c_str()) && Collect(lease.conn, Clock::now() + std::chrono::seconds(5), &r))
      PQclear(r);
    if (PQstatus(lease.conn) != CONNECTION_OK) lease.Broken();
    return ok;
  }

  Outcome Transaction(const std::function<Outcome()>& work) override {
    Lease lease(*this);
    if (!lease.conn) {
      NoteCall(true, lease.why);
      return Outcome::Failed;
    }
    if (!Command(lease, "BEGIN")) return Outcome::Failed;
    Pin pin{this, &lease, pinned_};
    pinned_ = &pin;
    Outcome outcome = Outcome::Failed;
    try {
      outcome = work();
    } catch (...) {
      pinned_ = pin.previous;
      if (lease.conn) Command(lease, "ROLLBACK");
      throw;
    }
    pinned_ = pin.previous;
    if (!lease.conn) return Outcome::Failed;
    if (outcome != Outcome::Ok) {
      const std::string why = LastFailure();
      Command(lease, "ROLLBACK");
      if (outcome == Outcome::Failed) NoteCall(true, why);
      return outcome;
    }
    return Command(lease, "COMMIT") ? Outcome::Ok : Outcome::Failed;
  }

  Outcome Query(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows) override {
    Lease lease(*this);
    if (!lease.conn) {
      NoteCall(true, lease.why);
      return Outcome::Failed;
    }
    std::vector<std::string> texts;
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
    const auto deadline = Clock::now() + std::chrono::milliseconds(t_.statementMs);
    PGresult* r = nullptr;
    if (!PQsendQueryParams(lease.conn, std::string(sql).c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0) ||
        !Collect(lease.conn, deadline, &r)) {
      const bool late = Clock::now() >= deadline;
      NoteCall(true, late ? "PostgreSQL did not answer within " + std::to_string(t_.statementMs) + " ms"
                          : "PostgreSQL: " + Trimmed(PQerrorMessage(lease.conn)));
      if (r) PQclear(r);
      // Whatever the connection was doing is unknown now: it is dropped and made again later.
      lease.Broken();
      return Outcome::Failed;
    }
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
          if (type == 20 || type == 21 || type == 23) row.emplace_back(static_cast<int64_t>(std::strtoll(v, nullptr, 10)));
          else row.emplace_back(std::string(v, static_cast<std::size_t>(PQgetlength(r, i, j))));
        }
        rows->push_back(std::move(row));
      }
    } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      outcome = state && std::string(state) == kUniqueViolation ? Outcome::Unique : Outcome::Failed;
      if (outcome == Outcome::Failed) NoteCall(true, "PostgreSQL: " + Trimmed(PQresultErrorMessage(r)));
      if (PQstatus(lease.conn) != CONNECTION_OK) lease.Broken();
    }
    if (outcome != Outcome::Failed) NoteCall(false);
    PQclear(r);
    return outcome;
  }

 private:
  // A connection made without blocking past the connect timeout; null with the reason.
  PGconn* Dial(std::string& why) {
    // Ours first: the operator's connection string (expanded from dbname) overrides any of them.
    const std::string connect = std::to_string(std::max(1, (t_.connectMs + 999) / 1000));
    const std::string userTimeout = std::to_string(t_.connectMs + t_.statementMs);
    const char* keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                          "tcp_user_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {connect.c_str(), "1", "10", "2", "3", userTimeout.c_str(), "stackwell-api", conninfo_.c_str(), nullptr};
    PGconn* c = PQconnectStartParams(keys, values, 1);
    if (!c) {
      why = "cannot connect to PostgreSQL: out of memory";
      return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(t_.connectMs);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(c) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
      if (!WaitSocket(c, state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
        why = "cannot connect to PostgreSQL: no answer within " + std::to_string(t_.connectMs) + " ms";
        PQfinish(c);
        return nullptr;
      }
      state = PQconnectPoll(c);
    }
    if (PQstatus(c) != CONNECTION_OK) {
      // The message names the host and the user, never the password.
      why = "cannot connect to PostgreSQL: " + Trimmed(PQerrorMessage(c));
      PQfinish(c);
      return nullptr;
    }
    // The server's notices (a shutdown's "terminating connection"...) are not ours to print.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    if (PQsetnonblocking(c, 1) != 0) {
      why = "cannot connect to PostgreSQL: " + Trimmed(PQerrorMessage(c));
      PQfinish(c);
      return nullptr;
    }
    // No notices on stderr; the server gives up on a statement when we would.
    const std::string setup =
        "SET client_min_messages TO warning; SET statement_timeout = " + std::to_string(t_.statementMs);
    PGresult* r = nullptr;
    bool ok = PQsendQuery(c, setup.c_str()) && Collect(c, deadline + std::chrono::milliseconds(t_.statementMs), &r) && r &&
              PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) why = "cannot set up the PostgreSQL connection: " + Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(c));
    if (r) PQclear(r);
    if (!ok) {
      PQfinish(c);
      return nullptr;
    }
    return c;
  }

  // Reads every result of what was sent, keeping the last; false when the deadline passed or the
  // connection failed before the answer was whole.
  static bool Collect(PGconn* c, Clock::time_point deadline, PGresult** last) {
    for (;;) {
      const int flushed = PQflush(c);
      if (flushed < 0) return false;
      if (flushed == 1) {
        if (!WaitSocket(c, POLLOUT | POLLIN, deadline)) return false;
        if (!PQconsumeInput(c)) return false;
        continue;
      }
      while (!PQisBusy(c)) {
        PGresult* r = PQgetResult(c);
        if (!r) return *last != nullptr;
        if (*last) PQclear(*last);
        *last = r;
      }
      if (!WaitSocket(c, POLLIN, deadline)) return false;
      if (!PQconsumeInput(c)) return false;
    }
  }

  struct Lease;
  // The connection of the transaction this thread is in, on this store.
  struct Pin {
    PostgresStore* store;
    Lease* lease;
    Pin* previous;
  };
  static inline thread_local Pin* pinned_ = nullptr;

  // One statement on a leased connection, within the statement timeout; false (noted) when it failed.
  bool Command(Lease& lease, const char* sql) {
    PGresult* r = nullptr;
    const bool done = PQsendQuery(lease.conn, sql) && Collect(lease.conn, Clock::now() + std::chrono::milliseconds(t_.statementMs), &r);
    const bool ok = done && r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) NoteCall(true, "PostgreSQL: " + Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(lease.conn)));
    if (r) PQclear(r);
    if (!done) lease.Broken();
    return ok;
  }

  // One connection for one call. The wait for it is bounded, and while the database is known to
  // be down no call waits at all. Inside a transaction, the transaction's connection.
  struct Lease {
    explicit Lease(PostgresStore& s) : store(s) {
      for (Pin* p = pinned_; p; p = p->previous)
        if (p->store == &s) {
          outer = p->lease;
          conn = outer->conn;
          if (!conn) why = "the transaction's connection was lost";
          return;
        }
      std::unique_lock lock(s.mutex_);
      if (Clock::now() < s.downUntil_) {
        why = "PostgreSQL is unavailable: " + s.downWhy_;
        return;
      }
      if (!s.returned_.wait_for(lock, std::chrono::milliseconds(s.t_.poolWaitMs), [&s] { return !s.free_.empty(); })) {
        why = "all " + std::to_string(s.slots_.size()) + " PostgreSQL connections stayed busy for " +
              std::to_string(s.t_.poolWaitMs) + " ms";
        return;
      }
      slot = s.free_.back();
      s.free_.pop_back();
      conn = s.slots_[slot];
      lock.unlock();
      if (conn && PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        conn = nullptr;
      }
      if (!conn) {  // lost earlier: made again now, within the connect timeout
        conn = s.Dial(why);
        if (!conn) s.MarkDown(why);
      }
    }
    ~Lease() {
      if (slot == kNone) return;
      {
        std::lock_guard lock(store.mutex_);
        store.slots_[slot] = conn;
        store.free_.push_back(slot);
      }
      store.returned_.notify_one();
    }
    void Broken() {
      if (outer) {
        outer->Broken();
        conn = nullptr;
        return;
      }
      PQfinish(conn);
      conn = nullptr;
      store.MarkDown("the last statement timed out or its connection was lost");
    }
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    PostgresStore& store;
    Lease* outer = nullptr;
    std::size_t slot = kNone;
    PGconn* conn = nullptr;
    std::string why;
  };

  void MarkDown(const std::string& why) {
    std::lock_guard lock(mutex_);
    downUntil_ = Clock::now() + std::chrono::milliseconds(t_.downForMs);
    downWhy_ = why;
  }

  std::string conninfo_;
  StoreTimeouts t_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<PGconn*> slots_;  // null: to be made again
  std::vector<std::size_t> free_;
  Clock::time_point downUntil_{};
  std::string downWhy_;
  PGconn* lockConn_ = nullptr;
};

}  // namespace

std::unique_ptr<LeaderboardStore> OpenPostgresStore(const std::string& conninfo, std::string& why,
                                                    const StoreTimeouts& timeouts) {
  auto store = std::make_unique<PostgresStore>(conninfo, timeouts);
  if (!store->Open(why)) return nullptr;
  return store;
}
