#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a board as the game shows it.
struct LeaderboardEntry {
  long long rank = 0;
  std::string name;
  long long score = 0;
  long long game = 0;  // the game behind the score, to watch; 0: none kept
};

// A ranked game as the server keeps it, to be watched.
struct WatchedGame {
  long long id = 0;
  std::string name;  // the player's
  long long score = 0;
  long long frames = 0;
  std::string date;    // "2027-01-03T06:40:00Z"
  std::string replay;  // Base64, as it was sent
};

// Today's challenge (UTC): one seed and one set of options for everyone.
struct DailyChallenge {
  std::string day;  // "2027-01-03"
  unsigned long long seed = 0;
  int level = 0;
  int speed = 1;
  bool autoLevelUp = false;
  bool quickDown = false;
};

// The score of the day's challenge leader through their game, without its moves.
struct ChallengeGhost {
  std::string day;  // the challenge's, "2027-01-03"
  std::string name;
  long long score = 0;
  std::vector<std::pair<unsigned long long, long long>> steps;  // (frame, score after it), in order
  // The leader's score once `frame` frames of their game had been played.
  long long ScoreAt(unsigned long long frame) const;
};
struct LeaderboardBoard {
  std::string id;  // "day", "week", "all"
  std::vector<LeaderboardEntry> top;
  std::optional<LeaderboardEntry> me;  // the signed-in player, when ranked there
};

// A game the leaderboard server handed out: the seed to play it with, and the id it is sent with.
struct LeaderboardTicket {
  std::string id;
  uint64_t seed = 0;
};

// The platform's leaderboard: whether a local user is signed in, their name, score reports.
class LeaderboardService {
 public:
  using ReportDone = std::function<void(bool success)>;
  using SignInDone = std::function<void(bool success, const std::string& why)>;
  using BoardsDone = std::function<void(bool success, const std::vector<LeaderboardBoard>& boards)>;

  virtual ~LeaderboardService() = default;
  virtual bool IsSignedIn() const = 0;
  // Empty when nobody is signed in.
  virtual std::string LocalUserName() const = 0;
  // `done` may be empty; it runs once with the outcome.
  virtual void ReportScore(long long score, std::string_view leaderboardId, ReportDone done) = 0;

  // A game that ended in game over, as its replay (Base64), with the ticket it was played on:
  // the server replays it and ranks its score. Services without one ignore it.
  virtual void ReportGame(const std::string& /*replay*/, long long /*score*/, const std::string& /*ticket*/) {}
  // The ticket the next game would be played on, if one is kept; TakeTicket spends it as the
  // game starts (false when it is no longer kept: the game is then not ranked).
  virtual std::optional<LeaderboardTicket> PeekTicket() { return std::nullopt; }
  virtual bool TakeTicket(const std::string& /*id*/) { return false; }
  // Signs in under a chosen name; `done` runs once.
  virtual void SignIn(const std::string& /*name*/, SignInDone done) {
    if (done) done(false, "this platform has no leaderboard");
  }
  // Changes the signed-in player's name; `done` runs once, with why when refused.
  virtual void Rename(const std::string& /*name*/, SignInDone done) {
    if (done) done(false, "this platform has no leaderboard");
  }
  // The day, week and all-time boards; `done` runs once.
  virtual void ReadBoards(BoardsDone done) {
    if (done) done(false, {});
  }
  // A kept game, today's challenge and its leader's ghost; `done` runs once, false when there is
  // no answer or nothing to show (watching needs the network).
  virtual void ReadGame(long long /*id*/, std::function<void(bool success, const WatchedGame& game)> done) {
    if (done) done(false, {});
  }
  virtual void ReadChallenge(std::function<void(bool success, const DailyChallenge& challenge)> done) {
    if (done) done(false, {});
  }
  virtual void ReadGhost(std::function<void(bool success, const ChallengeGhost& ghost)> done) {
    if (done) done(false, {});
  }
  // A ticket for today's challenge (signed in, online): its game is ranked on the challenge's
  // board. Not kept for later: a challenge started offline is an ordinary game.
  virtual void ReadChallengeTicket(std::function<void(bool success, const LeaderboardTicket& ticket)> done) {
    if (done) done(false, {});
  }
  // Today's challenge board (top ten and the signed-in player's rank); `done` runs once.
  virtual void ReadChallengeBoard(std::function<void(bool success, const LeaderboardBoard& board)> done) {
    if (done) done(false, {});
  }
  // Whether a leaderboard answers now (a server, not only a network); `done` runs once.
  virtual void CheckServer(std::function<void(bool answered)> done) {
    if (done) done(false);
  }

  // Runs after a game this player reported was ranked (the boards shown may read it again).
  std::function<void()> onGameRanked;

  // The name a new ranking entry gets when none is stored.
  std::string DefaultUserName() const;

  // The service the game talks to: the desktop one unless another was set.
  static LeaderboardService& Current();
  // Not owned; must outlive its use. nullptr goes back to the desktop service.
  static void SetCurrent(LeaderboardService* service);
};

// The game's own leaderboard on stackwell-api (GameConfig::API_BASE_URL): signed in means the
// store holds a player token (kept out of logs and state dumps). Finished games are queued in the
// store (at most kQueueLimit, the oldest dropped) and sent one at a time; a game the server
// refuses is dropped, one it never got stays queued and goes when the server answers again.
// Games are played on tickets the server hands out; kTicketPool unused ones are kept in the
// store, fetched whenever the server answers, so games played offline count too.
class DesktopLeaderboardService final : public LeaderboardService {
 public:
  static constexpr const char* kTokenKey = "LeaderboardToken";
  static constexpr const char* kNameKey = "LeaderboardName";
  static constexpr const char* kQueueKey = "LeaderboardQueue";
  // 1 once the player was offered a name at a finished game and said no: never offered again.
  static constexpr const char* kAskedKey = "LeaderboardAsked";
  static constexpr std::size_t kQueueLimit = 20;
  static constexpr double kRetrySeconds = 30.0;
  static constexpr const char* kTicketsKey = "LeaderboardTickets";
  static constexpr std::size_t kTicketPool = 3;

  bool IsSignedIn() const override;
  std::string LocalUserName() const override;
  // The about page's report: a bare score cannot be verified, so it sends what is queued.
  void ReportScore(long long score, std::string_view leaderboardId, ReportDone done) override;
  void ReportGame(const std::string& replay, long long score, const std::string& ticket) override;
  std::optional<LeaderboardTicket> PeekTicket() override;
  bool TakeTicket(const std::string& id) override;
  // Asks for tickets until kTicketPool are kept (signed in, one request at a time).
  void FetchTickets();
  void SignIn(const std::string& name, SignInDone done) override;
  void Rename(const std::string& name, SignInDone done) override;
  void ReadBoards(BoardsDone done) override;
  void CheckServer(std::function<void(bool answered)> done) override;
  void ReadGame(long long id, std::function<void(bool success, const WatchedGame& game)> done) override;
  void ReadChallenge(std::function<void(bool success, const DailyChallenge& challenge)> done) override;
  void ReadGhost(std::function<void(bool success, const ChallengeGhost& ghost)> done) override;
  void ReadChallengeTicket(std::function<void(bool success, const LeaderboardTicket& ticket)> done) override;
  void ReadChallengeBoard(std::function<void(bool success, const LeaderboardBoard& board)> done) override;
  // Sends the oldest queued game, if any, and goes on with the next.
  void Flush(double delaySeconds = 0.0);
  std::size_t Queued() const;

 private:
  bool sending_ = false;
  bool fetching_ = false;
};

// A scriptable stand-in for tests and the replay runner: set who is signed in, read the reports.
class ScriptedLeaderboardService final : public LeaderboardService {
 public:
  struct Report {
    long long score;
    std::string leaderboardId;
  };
  bool signedIn = false;
  std::string userName;
  bool reportsSucceed = true;
  std::vector<Report> reports;
  bool serverAnswers = false;  // what CheckServer says
  std::string refusedName;     // SignIn and Rename refuse this name with `refusal`
  std::string refusal = "NAME NOT ALLOWED";
  std::vector<std::string> games;  // replays reported
  std::vector<std::string> gameTickets;  // the ticket of each
  std::vector<LeaderboardTicket> tickets;  // handed to games in order
  std::vector<LeaderboardBoard> boards;    // what ReadBoards answers; none: no answer
  std::vector<WatchedGame> keptGames;      // what ReadGame finds by id

  bool IsSignedIn() const override { return signedIn; }
  std::string LocalUserName() const override { return signedIn ? userName : std::string(); }
  void ReportScore(long long score, std::string_view leaderboardId, ReportDone done) override;
  void ReportGame(const std::string& replay, long long /*score*/, const std::string& ticket) override {
    games.push_back(replay);
    gameTickets.push_back(ticket);
  }
  std::optional<LeaderboardTicket> PeekTicket() override {
    if (tickets.empty()) return std::nullopt;
    return tickets.front();
  }
  bool TakeTicket(const std::string& id) override {
    if (tickets.empty() || tickets.front().id != id) return false;
    tickets.erase(tickets.begin());
    return true;
  }
  void SignIn(const std::string& name, SignInDone done) override;
  void Rename(const std::string& name, SignInDone done) override;
  void CheckServer(std::function<void(bool answered)> done) override {
    if (done) done(serverAnswers);
  }
  void ReadBoards(BoardsDone done) override {
    if (done) done(!boards.empty(), boards);
  }
  void ReadGame(long long id, std::function<void(bool success, const WatchedGame& game)> done) override {
    for (const WatchedGame& g : keptGames)
      if (g.id == id) {
        if (done) done(true, g);
        return;
      }
    if (done) done(false, {});
  }
};
