#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/SharedLimits.h"

// One row of a board: the player's best score since the board's start, ranked.
struct BoardRow {
  int64_t rank = 0;
  int64_t playerId = 0;
  std::string name;
  int64_t score = 0;
  int64_t gameId = 0;  // the game of that score; 0 when its replay was never kept
};

struct PlayerRow {
  int64_t id = 0;
  std::string name;
};

struct NewScore {
  int64_t playerId = 0;
  int64_t score = 0;
  int64_t frames = 0;
  int64_t playedAt = 0;    // Unix seconds, the server's clock
  std::string replayHash;  // SHA-256 of the replay: the same game counts once
  std::string ticketId;    // the game the server handed out (empty for scores from before tickets)
};

// A game the server handed out: its seed, for one player, once, within its time.
struct GameTicket {
  std::string id;
  int64_t playerId = 0;
  uint64_t seed = 0;
  int64_t issuedAt = 0;  // Unix seconds, the server's clock
  int64_t expiresAt = 0;
  bool used = false;
  std::optional<int64_t> challengeDay = std::nullopt;  // a daily challenge's ticket: its day's start
};

// What is kept with a score for watching and racing it.
struct KeptGame {
  std::string replay;  // Base64, as submitted
  // A daily challenge's game: its day's start. It ranks on that day's challenge board only.
  std::optional<int64_t> challengeDay;
  std::string ghost;  // a challenge game's score steps, JSON [[frame, score], ...]
};

// A kept game, as GET /v1/games/{id} serves it.
struct StoredGame {
  int64_t id = 0;
  int64_t playerId = 0;
  std::string name;
  int64_t score = 0;
  int64_t frames = 0;
  int64_t playedAt = 0;
  std::optional<int64_t> challengeDay;
  std::string replay;
};

// How long the store may take. A database that is down or hung fails a call within about
// statementMs (a wait for a free connection and a connection attempt included), never longer.
struct StoreTimeouts {
  int connections = 8;     // PostgreSQL connections of this process
  int poolWaitMs = 500;    // the longest wait for a free connection
  int connectMs = 1500;    // one connection attempt, TLS and sign-in included
  int statementMs = 1000;  // one statement, sent to answered (also the server's statement_timeout)
  int downForMs = 1000;    // after a timeout or a lost connection, calls fail at once this long
};

// Where players and verified scores are kept. Safe to call from several threads; every call
// says false or nothing on a failure, and then LastCallFailed() tells a failure of the database
// (down, too slow, an error) from a row that is not there, with the reason for the caller's log. Ranks: higher score
// first; on a tie the older account first.
class LeaderboardStore {
 public:
  enum class Added { Ok, Duplicate, Failed };

  virtual ~LeaderboardStore() = default;
  // Connects and brings the schema up to date (migrations, in order, each once).
  virtual bool Open(std::string& why) = 0;
  virtual int SchemaVersion() = 0;
  virtual const char* Kind() const = 0;

  virtual std::optional<int64_t> CreatePlayer(const std::string& name, const std::string& tokenHash, int64_t now) = 0;
  virtual std::optional<PlayerRow> PlayerByTokenHash(const std::string& tokenHash) = 0;
  virtual bool Rename(int64_t playerId, const std::string& name) = 0;
  virtual Added AddScore(const NewScore& score) = 0;
  // The board of the scores played at `since` or later: `limit` rows from rank `offset` + 1.
  virtual std::optional<std::vector<BoardRow>> Range(int64_t since, int64_t offset, int limit) = 0;
  // A player's row on that board; nothing when they have no score there (or on a failure).
  virtual std::optional<BoardRow> RankOf(int64_t since, int64_t playerId) = 0;
  // The player's row and up to `radius` rows either side; empty when they have no score there.
  virtual std::optional<std::vector<BoardRow>> Around(int64_t since, int64_t playerId, int radius) = 0;

  // Names are unique by their key (server/PlayerNames.h): Duplicate when another player has it.
  virtual Added CreateNamedPlayer(const std::string& name, const std::string& nameKey, const std::string& tokenHash,
                                  int64_t now, int64_t& id) = 0;
  virtual Added RenameNamed(int64_t playerId, const std::string& name, const std::string& nameKey) = 0;
  // Players from before name keys, oldest first, and setting one (Duplicate: it is taken).
  virtual std::optional<std::vector<PlayerRow>> PlayersWithoutNameKey(int limit) = 0;
  virtual Added SetNameKey(int64_t playerId, const std::string& nameKey) = 0;

  // Stores a new ticket, and ends all but the newest `keepOpen` unused ones of its player.
  virtual bool AddTicket(const GameTicket& ticket, int keepOpen) = 0;
  virtual std::optional<GameTicket> TicketById(const std::string& id) = 0;
  // Marks the player's ticket used; Duplicate when it already was (or is not theirs).
  virtual Added UseTicket(const std::string& id, int64_t playerId, int64_t now) = 0;

  // Stores a score as AddScore does, its replay with it; `gameId` receives the game's id.
  virtual Added AddGame(const NewScore& score, const KeptGame& kept, int64_t& gameId) = 0;
  // A game whose replay is kept; nothing when there is none (or on a failure).
  virtual std::optional<StoredGame> GameById(int64_t id) = 0;
  // A day's challenge board: each player's best game of that day, higher first, on a tie the
  // game that came in first.
  virtual std::optional<std::vector<BoardRow>> ChallengeRange(int64_t day, int limit) = 0;
  virtual std::optional<BoardRow> ChallengeRankOf(int64_t day, int64_t playerId) = 0;
  // A challenge game's score steps as stored; nothing when it has none.
  virtual std::optional<std::string> GhostOf(int64_t gameId) = 0;
  // A server setting kept in the store; `candidate` is stored first when it has none (the one
  // every process then reads, whichever stored it).
  virtual std::optional<std::string> SettingOr(const std::string& name, const std::string& candidate) = 0;

  // Of the calling thread's last call: whether it failed on the database itself (errno-like, so
  // the calls keep their simple results), and why, on one line.
  static bool LastCallFailed();
  static const std::string& LastFailure();

 protected:
  static void NoteCall(bool failed, std::string why = {});
};

// Where the day's and the week's boards begin for `t` (Unix seconds, UTC): midnight, Monday.
int64_t BoardDayStart(int64_t t);
int64_t BoardWeekStart(int64_t t);

// "postgresql://...", "postgres://..." or a libpq "key=value" string: PostgreSQL; anything else is
// an SQLite file (created if missing). Null with the reason when it cannot be opened.
std::unique_ptr<LeaderboardStore> OpenLeaderboardStore(const std::string& where, std::string& why,
                                                       const StoreTimeouts& timeouts = {});
// Whether `where` names a PostgreSQL database rather than an SQLite file.
bool IsPostgresConninfo(const std::string& where);

// ---- the SQL both stores run

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;

// A store over SQL: the same statements on each database, parameters as $1, $2... On
// PostgreSQL it also keeps the rate limits all server processes share.
class SqlLeaderboardStore : public LeaderboardStore, public SharedLimits {
 public:
  // Nothing on SQLite: one process, its limits in memory.
  std::optional<bool> TakeToken(const std::string& key, double perSecond, double burst, double amount = 1) override;
  bool GiveTokens(const std::string& key, double perSecond, double burst, double amount) override;
  bool Open(std::string& why) override;
  int SchemaVersion() override;
  std::optional<int64_t> CreatePlayer(const std::string& name, const std::string& tokenHash, int64_t now) override;
  std::optional<PlayerRow> PlayerByTokenHash(const std::string& tokenHash) override;
  bool Rename(int64_t playerId, const std::string& name) override;
  Added AddScore(const NewScore& score) override;
  std::optional<std::vector<BoardRow>> Range(int64_t since, int64_t offset, int limit) override;
  std::optional<BoardRow> RankOf(int64_t since, int64_t playerId) override;
  std::optional<std::vector<BoardRow>> Around(int64_t since, int64_t playerId, int radius) override;
  Added AddGame(const NewScore& score, const KeptGame& kept, int64_t& gameId) override;
  std::optional<StoredGame> GameById(int64_t id) override;
  std::optional<std::vector<BoardRow>> ChallengeRange(int64_t day, int limit) override;
  std::optional<BoardRow> ChallengeRankOf(int64_t day, int64_t playerId) override;
  std::optional<std::string> GhostOf(int64_t gameId) override;
  std::optional<std::string> SettingOr(const std::string& name, const std::string& candidate) override;
  // Counts every board's bests again (after rows were written around the store: the board
  // generator of the benchmarks).
  bool RebuildRankCounts(std::string& why);
  Added CreateNamedPlayer(const std::string& name, const std::string& nameKey, const std::string& tokenHash,
                          int64_t now, int64_t& id) override;
  Added RenameNamed(int64_t playerId, const std::string& name, const std::string& nameKey) override;
  std::optional<std::vector<PlayerRow>> PlayersWithoutNameKey(int limit) override;
  Added SetNameKey(int64_t playerId, const std::string& nameKey) override;
  bool AddTicket(const GameTicket& ticket, int keepOpen) override;
  std::optional<GameTicket> TicketById(const std::string& id) override;
  Added UseTicket(const std::string& id, int64_t playerId, int64_t now) override;

  struct Migration {
    int version;
    const char* sqlite;
    const char* postgresql;
  };
  static const std::vector<Migration>& Migrations();

 protected:
  enum class Outcome { Ok, Unique, Failed };
  virtual bool Connect(std::string& why) = 0;
  // Runs one statement with parameters; rows (integers as int64, text as string, NULL as
  // monostate) when asked for. Unique: a uniqueness constraint refused it.
  virtual Outcome Query(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows) = 0;
  // Runs `work` as one transaction on one connection (its Query calls go there); committed when
  // it returns Ok, rolled back otherwise, and its outcome returned (Failed when the commit was).
  virtual Outcome Transaction(const std::function<Outcome()>& work) = 0;
  // Runs statements without parameters (a migration, in its own transaction).
  virtual bool Script(std::string_view sql, std::string& why) = 0;
  virtual bool IsPostgres() const = 0;

 private:
  std::optional<int64_t> RankOfScore(int64_t since, int64_t score, int64_t playerId);
  std::atomic<uint64_t> takes_{0};

 protected:
  // Held from before the first statement of Open to its end, across every process on the store.
  virtual bool LockMigrations(std::string& /*why*/) { return true; }
  virtual void UnlockMigrations() {}
  // False with the reason when this server could read but not write (a read-only file, a
  // role without the rights, a standby): said at start rather than on every write.
  virtual bool CheckWritable(std::string& why) = 0;
};
