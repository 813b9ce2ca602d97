#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/TextField.h"
#include "services/LeaderboardService.h"
#include "services/SingletonMono.h"

// The leaderboard panel: choosing a name to sign in, then the day, week and all-time boards
// (top ten and the player's own rank) in the LCD's style, each name in its own script's face.
class LeaderboardView : public SingletonMono<LeaderboardView> {
 public:
  static constexpr int kRows = 10;
  struct Row {
    engine::Ref<engine::Text> rank, name, score;
  };

  engine::Ref<engine::GameObject> panel;      // active while shown
  engine::Ref<engine::GameObject> signIn;     // the name box
  engine::Ref<engine::GameObject> boards;     // the boards box
  engine::Ref<engine::TextField> nameField;
  engine::Ref<engine::Text> signInStatus, boardStatus, meLine;
  std::vector<engine::Ref<engine::GameObject>> tabShades;  // over the tabs not chosen
  std::vector<Row> rows;
  std::string nameFont;  // the face for names in the Latin script

  // Asks for a name; `onSignedIn` runs once signed in.
  void ShowSignIn(std::function<void()> onSignedIn);
  // Shows the boards and reads them from the server.
  void ShowBoards();
  void OnSignInOk();
  void OnTab(int board);
  void Close();
  // The face a name is drawn in: its script's, unless most of it is Latin (one face per name:
  // the script faces have no Latin letters, and the Latin one has no other scripts).
  static std::string NameFont(const std::string& name, const std::string& latinFont);
  bool IsOpen() const { return panel && panel->activeSelf(); }
  int Tab() const { return tab_; }

 private:
  void Fill();
  std::function<void()> onSignedIn_;
  std::vector<LeaderboardBoard> read_;
  int tab_ = 0;
  bool reading_ = false;
};
