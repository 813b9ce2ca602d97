#pragma once
// The same server tests on each store: SQLite in a file of its own, and a PostgreSQL of the
// suite's own with a database of its own per test, so cases never see each other's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "server/PostgresFixture.h"

struct StoreCase {
  const char* kind;
  bool postgres() const { return std::string(kind) == "postgresql"; }
};
inline void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.kind; }

class StoreCases {
 public:
  static void StartSuite() {
    if (!postgres_) postgres_ = new OwnPostgres();
  }
  static void StopSuite() {
    delete postgres_;
    postgres_ = nullptr;
  }
  // Why a case cannot run on this machine (PostgreSQL not installed), or empty.
  static std::string SkipReason(const StoreCase& c) { return c.postgres() ? postgres_->skipReason() : ""; }
  // Why the suite's PostgreSQL did not start, or empty.
  static std::string Failure(const StoreCase& c) { return c.postgres() ? postgres_->failure() : ""; }
  // A fresh, empty store: a file path or a connection string.
  static std::string Fresh(const StoreCase& c, const std::string& tag) {
    static int n = 0;
    const std::string name = tag + std::to_string(getpid()) + "x" + std::to_string(++n);
    if (!c.postgres()) {
      const auto path = std::filesystem::temp_directory_path() / ("stackwell-" + name + ".db");
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
      return path.string();
    }
    std::system(("psql \"" + postgres_->conninfo() + "\" -q -c 'CREATE DATABASE " + name + "' > /dev/null 2>&1").c_str());
    std::string conninfo = postgres_->conninfo();
    return conninfo.replace(conninfo.find("dbname=postgres"), 15, "dbname=" + name);
  }
  static OwnPostgres& Postgres() { return *postgres_; }

 private:
  static inline OwnPostgres* postgres_ = nullptr;
};

// Skips a PostgreSQL case where it cannot run, and fails it where its server did not start.
#define STACKWELL_STORE_CASE_SETUP(storeCase)                                                           \
  do {                                                                                                  \
    if (!StoreCases::SkipReason(storeCase).empty()) GTEST_SKIP() << StoreCases::SkipReason(storeCase);  \
    ASSERT_TRUE(StoreCases::Failure(storeCase).empty()) << StoreCases::Failure(storeCase);              \
  } while (0)
