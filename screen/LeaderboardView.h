#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/TextField.h"
#include "services/LeaderboardService.h"
#include "services/SingletonMono.h"

// The leaderboard panel: the name box (signing in, or a new name once signed in), then the day,
// week and all-time boards (top ten and the player's own rank) in the LCD's style, each name in
// its own script's face.
class LeaderboardView : public SingletonMono<LeaderboardView> {
 public:
  static constexpr int kRows = 10;
  struct Row {
    engine::Ref<engine::Text> rank, name, score;
  };
  // What the name box is for.
  enum class NameMode { SignIn, Prompt, Rename };

  engine::Ref<engine::GameObject> panel;      // active while shown
  engine::Ref<engine::GameObject> top;        // the box and all in it, fitted to the screen as the options panel
  engine::Ref<engine::GameObject> signIn;     // the name box
  engine::Ref<engine::GameObject> boards;     // the boards box
  engine::Ref<engine::TextField> nameField;
  engine::Ref<engine::Text> nameCaption, nameHint, nameNote, signInStatus, boardStatus, meLine, closeCaption;
  std::vector<engine::Ref<engine::GameObject>> tabShades;  // over the tabs not chosen
  std::vector<Row> rows;
  std::string nameFont;  // the base face names are drawn run by run from

  // Asks for a name; `onSignedIn` runs once signed in.
  void ShowSignIn(std::function<void()> onSignedIn);
  // Offers a name unasked, after a finished game; `onClosed` runs when the panel closes.
  void ShowPrompt(std::function<void()> onClosed);
  // The name box again, filled with the player's name, to change it.
  void ShowRename();
  // Shows the boards and reads them from the server.
  void ShowBoards();
  void OnSignInOk();
  // 0..2 the day, week and all-time boards, 3 today's challenge board (read when chosen).
  void OnTab(int board);
  static constexpr int kChallengeTab = 3;
  // PLAY on the challenge's board: online and signed in, the day's challenge is played (its seed,
  // options and ticket, raced against the leader's ghost); else an ordinary game.
  void OnPlayChallenge();
  // The panel and the options under it close: a game is played.
  void CloseForGame();
  engine::Ref<engine::GameObject> renameKey, challengeKey;
  // A press on a row of the board shown: its game is watched, when the server keeps one.
  void OnRow(int row);
  // One's own game from the local ranking, watched on the panel's LCD; back closes the panel
  // again, to the ranking under it. Read from the store, so it needs no network.
  void WatchOwn(const WatchedGame& game);
  bool WatchingOwn() const { return watchingOwn_; }
  // The watch box went back: the boards again, as they were.
  void EndWatching();
  // CLOSE and the back key: from a new name back to the boards, else the panel closes.
  void Back();
  void Close();
  bool IsOpen() const { return panel && panel->activeSelf(); }
  bool ShowsBoards() const { return IsOpen() && boards && boards->activeSelf(); }
  NameMode Mode() const { return mode_; }
  int Tab() const { return tab_; }
  // The names of the board shown, best first (empty rows left out).
  std::vector<std::string> ShownNames() const;

 private:
  void Open();
  void ShowNameBox(NameMode mode);
  void Fill();
  std::function<void()> onSignedIn_, onClosed_;
  const LeaderboardBoard* ShownBoard() const;
  void ReadChallengeBoard();
  std::vector<LeaderboardBoard> read_;
  std::optional<LeaderboardBoard> challengeBoard_;
  bool readingChallenge_ = false;
  bool startingChallenge_ = false;
  bool watchingOwn_ = false;
  NameMode mode_ = NameMode::SignIn;
  int tab_ = 0;
  bool reading_ = false;
  bool sending_ = false;
  bool readAgain_ = false;  // a game was ranked while the boards were being read
  unsigned visit_ = 0;      // counts the name boxes shown and closed
};
