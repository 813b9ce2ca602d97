#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "board/Location.h"
#include "engine/Color.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "services/SingletonMono.h"

class NumberScore;
class Option;
struct ScreenFit;

// The heads-up display: every widget the game writes to, and the screen-level behaviour.
class GUIManager : public SingletonMono<GUIManager> {
 public:
  engine::Ref<engine::GameObject> cameraTransform;
  engine::Ref<engine::GameObject> root;
  engine::Ref<engine::Text> scoreLabel;
  engine::Ref<engine::GameObject> rateContain;
  engine::Ref<engine::GameObject> ratePrompt;
  engine::Ref<engine::GameObject> rateReviewContain;
  engine::Ref<engine::GameObject> levelUpIndicator;
  engine::Ref<engine::Text> textLevelUp;
  engine::Ref<engine::GameObject> option;  // the options panel's object; open when active
  engine::Ref<Option> optionPanel;         // the controller on that object
  engine::Ref<NumberScore> score;
  engine::Ref<NumberScore> level;
  engine::Ref<NumberScore> speed;
  engine::Ref<engine::GameObject> pause;
  engine::Ref<engine::GameObject> sound;
  engine::Ref<engine::GameObject> saveNotice;  // "not saving", while the store cannot write
  engine::Ref<engine::GameObject> localOnlyNotice;  // "local only": the last game started had no ticket
  engine::Ref<engine::GameObject> leftControl;
  engine::Ref<engine::GameObject> rightControl;
  engine::Ref<engine::GameObject> control;
  engine::Ref<engine::GameObject> txtDownLevel;
  std::array<engine::Vec3, 4> a{};
  std::array<engine::Vec3, 4> b{};
  bool isShowBanner = false;
  engine::Ref<NumberScore> hour;
  engine::Ref<NumberScore> minute;
  engine::Ref<engine::Drawable> dot;
  std::vector<Location> mainTileView;
  engine::Ref<engine::GameObject> mainView;
  engine::RoutineHandle effectShowMainView;
  engine::Ref<engine::GameObject> exitGame;
  engine::Ref<engine::GameObject> quickDropHint;  // on the LCD, under LEVEL UP
  float timeScaleExit = 1.f;

  void Awake() override;
  void Start() override;

  // The title picture.
  void EffectShowMainView(std::function<void()> onComplete);
  engine::Routine EffectShowMainView(float time, std::function<void()> onComplete);
  void HideMainView();
  void ShowMainView();

  void Update() override;  // the back key
  void Shake();
  void OnYesButtonClick();
  void OnNoButtonClick();
  void OnNeverButtonClick();
  void OnYesExitGameButtonClick();
  void OnNoExitGameButtonClick();
  // The leaderboard sign-in hook: starts no sign-in and does not run the action.
  void Login(std::function<void()> loginSuccess);

  // Sharing: the share button takes a fresh capture; the about page shares the picture it has.
  void OnShareButtonClick();
  void ShareHighScore();
  static std::string ShareText(int highScore);

  int AppLaunchCount() const;
  void AppLaunchCount(int value);
  void RefreshUI();
  engine::Routine Timer();  // the clock, started once by the start sequence
  // Advertising: the banner wait, started once by the start sequence, and the banner's area.
  engine::Routine ShowBanner();
  void UpdateControlForAds();
  // The banner's room kept at the bottom from the first frame once the banner area is set up,
  // so the console does not move when the banner arrives; 0 with ads off.
  int BannerRoomPixels() const;
  // End of advertising.

  // The end of a game on the screen. After a game the player played (`ended`), the LCD shows
  // GAME OVER over that game's own score for a moment; then `idle` brings the idle screen back.
  // After a finished game (`finished`) the interstitial follows, then at most one prompt.
  static constexpr float kGameOverSeconds = 2.5f;
  void ShowGameEnd(bool ended, bool finished, std::function<void()> idle);
  bool ShowingGameOver() const { return showingGameOver_; }
  // One prompt (rate or name) a game end: the name box, once it waits, goes first; the rate
  // prompt, once shown, has its game end to itself and the box waits for a later one.
  bool MayPrompt() const { return rateEnd_ != gameEnds_; }

  // DROP was pressed in play with quick drop off: the LCD says so for a moment, the first time
  // of the run, so the player learns where to turn it on.
  static constexpr float kQuickDropHintSeconds = 2.f;
  void HintQuickDropOff();

  // A dialog or panel with its dim is up (the exit dialog, the rate prompt, the options or
  // leaderboard panel): the banner is dimmed with the rest.
  bool DialogUp() const;

  // Puts the pad and the rotate key where the screen's shape wants them (from their resting
  // place, so it may run again when the screen changes).
  void FitControls(const ScreenFit& fit);

 private:
  engine::Routine StartSequence();
  void LoadMainView();
  void SetMainViewActive(bool value);
  void OnBackInOptions();
  engine::Routine GameEnd(bool ended, bool finished, std::function<void()> idle);
  bool RateDue() const;
  void OfferRate();

  engine::Routine QuickDropHint();
  engine::RoutineHandle gameEnd_;
  bool quickDropHinted_ = false;
  bool showingGameOver_ = false;
  int gameEnds_ = 0;
  int rateEnd_ = -1;  // the game end the rate prompt was shown at

  struct Rest {
    engine::Vec3 position{}, scale{1.f, 1.f, 1.f};
    engine::Vec2 centre{};  // of what it draws, in its parent's units
    engine::Ref<engine::GameObject> object;
  };
  Rest leftRest_, rightRest_;
  // The row of small keys, left to right; sideways the first two stand left of the LCD.
  static constexpr std::array<const char*, 5> kSmallKeys{"reset", "sound", "pause", "options", "share"};
  static constexpr size_t kSmallLeftKeys = 2;
  std::array<Rest, kSmallKeys.size() * 2> smallRest_{};  // each key, then its caption
  // Sideways these stand where the console shown whole would have them (ScreenFit::panelScale).
  static constexpr std::array<const char*, 3> kPanels{"option", "leaderboardPanel", "ShareCard"};
  std::array<Rest, kPanels.size()> panelRest_{};
  bool restKnown_ = false;
};
