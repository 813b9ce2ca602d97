#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "replay/ReplayPlayback.h"
#include "services/LeaderboardService.h"
#include "services/SingletonMono.h"

// A ranked game from the boards played again on the leaderboard's LCD: the well, the preview,
// the digits, the blinks and the sounds all come from the playback's own rules game, never from
// the player's, so watching leaves the player's game, store and scores as they were.
class WatchView : public SingletonMono<WatchView> {
 public:
  static constexpr int kWidth = 10;
  static constexpr int kHeight = 20;
  enum class Control { Pause, Faster, Back };

  engine::Ref<engine::GameObject> root;  // the watch box; active while watching
  std::array<std::array<engine::Ref<engine::GameObject>, kHeight>, kWidth> cells;  // lit cells [x][y]
  std::array<engine::Ref<engine::GameObject>, 16> preview;  // 4 x 4, row by row from the top
  engine::Ref<engine::Text> caption, status, score, level, speed, playState;
  std::array<engine::Ref<engine::Text>, 4> heads;  // NEXT, SCORE, LEVEL, SPEED, in the player's language
  // Whether a control's key went down this frame (the scene knows the key bindings).
  std::function<bool(Control)> controlDown;
  // Runs when watching ends (back to the boards).
  std::function<void()> onBack;

  // Reads the game and plays it; a failed read says so and goes back.
  void Watch(const LeaderboardEntry& entry);
  // Plays a game already read (false, saying so, when its replay does not decode).
  bool Play(const WatchedGame& game);
  void TogglePause();
  void Faster();
  void Back();
  bool Watching() const { return root && root->activeSelf(); }
  const ReplayPlayback* Playback() const { return playback_.get(); }
  const std::string& Player() const { return player_; }

  void Update() override;

 private:
  void Show();
  void Fail();
  void OnFrame(const rules::Game& game);
  void Draw();
  std::unique_ptr<ReplayPlayback> playback_;
  std::string player_;
  std::vector<int> blinkRows_;
  bool blinkOff_ = false;
  int lastX_ = -1000, lastPiece_ = -1;
  int stateShown_ = -1;     // what playState says: none, over, paused, 2 + the speed
  unsigned request_ = 0;   // a read answered after back (or another entry) is dropped
  double failedFor_ = -1;  // seconds the failure message has left
};
