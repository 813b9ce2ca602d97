#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One row of a board: the player's best score since the board's start, ranked.
struct BoardRow {
  int64_t rank = 0;
  int64_t playerId = 0;
  std::string name;
  int64_t score = 0;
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
};

// Where players and verified scores are kept. Safe to call from several threads; every call
// says false or nothing on a failure, with the reason logged by the caller. Ranks: higher score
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
};

// "postgresql://...", "postgres://..." or a libpq "key=value" string: PostgreSQL; anything else is
// an SQLite file (created if missing). Null with the reason when it cannot be opened.
std::unique_ptr<LeaderboardStore> OpenLeaderboardStore(const std::string& where, std::string& why);

// ---- the SQL both stores run

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;

// A store over SQL: the same statements on each database, parameters as $1, $2...
class SqlLeaderboardStore : public LeaderboardStore {
 public:
  bool Open(std::string& why) override;
  int SchemaVersion() override;
  std::optional<int64_t> CreatePlayer(const std::string& name, const std::string& tokenHash, int64_t now) override;
  std::optional<PlayerRow> PlayerByTokenHash(const std::string& tokenHash) override;
  bool Rename(int64_t playerId, const std::string& name) override;
  Added AddScore(const NewScore& score) override;
  std::optional<std::vector<BoardRow>> Range(int64_t since, int64_t offset, int limit) override;
  std::optional<BoardRow> RankOf(int64_t since, int64_t playerId) override;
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
  // Runs statements without parameters (a migration, in its own transaction).
  virtual bool Script(std::string_view sql, std::string& why) = 0;
  virtual bool IsPostgres() const = 0;
};
