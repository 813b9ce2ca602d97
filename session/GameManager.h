#pragma once
#include <array>
#include <map>
#include <vector>

#include "board/PieceHost.h"
#include "board/TileType.h"
#include <memory>
#include <optional>

#include "engine/Camera.h"
#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "replay/GameReplay.h"
#include "rules/Random.h"
#include "rules/Well.h"
#include "services/SingletonMono.h"
#include "services/UtilExtension.h"
#include "session/ChallengeRace.h"
#include "session/GameState.h"
#include "session/RankingData.h"
#include "session/RankingReplays.h"

class BaseTile;
struct GameManagerProbe;

// The game's central controller: the screens' states, the game's rules (one rules::Game, which
// moves, lands and clears the pieces and keeps the score) and their view: the pieces, the digits,
// the sounds, the effects, the saved game. Split by concern over GameManager.*.cpp.
class GameManager : public SingletonMono<GameManager>, public PieceHost {
 private:
  // The game being played. The scene feeds it the commands and the frame's clocks at the points
  // of the frame the engine has them, and shows what it reports (GameManager.Rules.cpp).
  rules::Game rules_{0, rules::Settings{}};

 public:
  // ---- lifecycle (GameManager.cpp)
  GameState gameState = GameState::Ready;
  engine::Ref<engine::GameObject> baseGrid;  // parent of every piece

 private:
  std::map<TileType, engine::Template> dicTile;
  bool dicTileLoaded = false;

 public:
  // Occupancy of the logical board, [x][y]; rows 20..24 stay false. The rules' own well.
  rules::Well& tileFilled = rules_.well();
  engine::Ref<BaseTile> currentTile;
  std::vector<engine::Ref<BaseTile>> tiles;  // landed pieces and pre-filled groups, in order of addition

 private:
  int directionIndex = 0;

 public:
  std::vector<engine::Ref<engine::GameObject>> tileNext;  // the four preview cells
  float speed = 1.0f;  // seconds per row at the current speed level

 private:
  bool _isPause = false;
  bool _isSound = false;

 public:
  int _score = 0;
  // The rules' flags: rows are blinking, a quick drop is under way (no piece command meanwhile).
  bool& isMatch = rules_.rowsBlinking();
  bool& IsFastMoveDown = rules_.quickDropping();
  RankingData rankingData;
  RankingReplays rankingReplays;  // the replays of the ranking's games that have one
  bool isQuickDown = false;
  bool isGesture = false;

 private:
  bool isGameOver = false;
  bool endedGame = false;  // a game was played to its end (topped out or reset) since the last idle
  bool isShowAdsAndPlay = false;
  int scoreToLevelUp = 0;
  int curScoreLevelUp = 0;

 public:
  void Awake() override;  // creation
  void Start() override;  // once, before the first frame
  void Update() override;  // follows the challenge's ghost

  bool IsPause() const { return _isPause; }
  void IsPause(bool value);
  bool IsSound() const { return _isSound; }
  void IsSound(bool value);
  bool IsGameOver() const;

  void GameOver();
  void Reset();
  void Resume();
  void RemoveEmptyTile();
  void DeleteRow(int RowIndex);

  // ---- what a piece's view hands on (PieceHost; GameManager.Rules.cpp)
  rules::Well& Well() override { return tileFilled; }
  void PieceStarts(BaseTile& piece) override;
  void PieceCommand(BaseTile& piece, rules::Command command) override;
  void PiecePlaced(BaseTile& piece) override;
  void PieceGone(BaseTile& piece) override;
  size_t PieceRoutines(const BaseTile& piece, std::string_view name) const override;
  const rules::Game& Rules() const { return rules_; }

  TileType NextTileType() const { return static_cast<TileType>(rules_.nextKind()); }
  int DirectionIndex() const { return directionIndex; }
  int ScoreToLevelUp() const { return scoreToLevelUp; }
  int CurScoreLevelUp() const { return curScoreLevelUp; }

  // ---- the game's own generator (GameManager.Replay.cpp)
  // Every draw of a game (its pieces, its pre-filled rows) comes from this generator, seeded as
  // the game before it ends (or at the first start): its seed alone brings the game back, and
  // the shared generator stays for everything else.
  rules::RandomStream& GameRandom() override { return rules_.random(); }
  // Seeds the next game and draws its first piece into the preview.
  void PrepareNextGame(uint64_t seed);
  uint64_t NextGameSeed() const { return gameSeed; }
  // The game started last, played by a signed-in player, goes to the local ranking only: it had
  // no leaderboard ticket, an option changed under it, or it was restored from a saved game (it
  // has no whole replay). The screen says so until the next game starts.
  bool PlayedUnranked() const;

  // ---- the day's challenge (GameManager.Challenge.cpp)
  // Starts the day's challenge from the idle screen: its seed and options for that one game,
  // sent with its ticket; the player's own options come back when it ends.
  void PlayChallenge(const DailyChallenge& day, const LeaderboardTicket& ticket);
  // An ordinary game from the idle screen (a challenge chosen offline or not signed in).
  void PlayFromIdle();
  // The leader's ghost for the challenge armed or in play.
  void ChallengeGhostRead(ChallengeGhost ghost) { challenge.SetGhost(std::move(ghost)); }
  // Follows the ghost at the game's frame while a challenge is played.
  void FollowChallenge();
  const ChallengeRace& Challenge() const { return challenge; }

  // ---- piece generation and preview (GameManager.Generation.cpp)
  void RandomNextTile();
  void ReloadNextTile(TileType tileType);
  void LoadNextTile();
  void GenerateTile();

  // ---- player commands (GameManager.Commands.cpp)
  void OnLeftButtonDown();
  void OnLeftButtonUp();
  void OnRightButtonDown();
  void OnRightButtonUp();
  void OnDownButtonDown();
  void OnDownButtonUp();
  void OnUpButtonDown();
  void OnRotateButtonClick();
  void OnResetButtonClick();
  void OnSoundButtonClick();
  void ShowAdsAndPlay();
  void OnPauseRestartButtonClick();
  void OnOptionsButtonClick();

  // ---- screenshot (GameManager.Screenshot.cpp)
  engine::Ref<engine::Camera> gameCamera;     // draws the game screen
  engine::Ref<engine::Camera> captureCamera;  // draws the share card; its object is inactive but during a capture
  void TakeScreenShot();
  // The share picture, fixed at the first request of a run.
  const engine::Texture2D& ShareTexture();

  // ---- saved game and ranking (GameManager.SavedGame.cpp)
  // False when there was nothing readable to restore.
  bool ReloadDataSave();
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnApplicationFocus(bool focused) override;
  // True when the game entered the ranking.
  bool AddPlayerToRanking(Player player);
  void LogTileFill();

  // ---- scoring, levels, speed and the stored options (GameManager.Scoring.cpp)
  int Score() const { return _score; }
  void Score(int value);
  int HighScore() const;
  void HighScore(int value);
  int Level() const;
  void Level(int value);
  int LevelSpeed() const;
  void LevelSpeed(int value);
  int AutoLevelUp() const;
  void AutoLevelUp(int value);
  int Vibrate() const;
  void Vibrate(int value);
  int QuickDown() const;
  void QuickDown(int value);
  int Gesture() const;
  void Gesture(int value);
  // Points toward the next speed, counted by the rules as a landing's are (a landing counts its own).
  bool PlusScoreLevelUp(int value);
  void ChangeLevelSpeed(int levelSpeed);
  static float SpeedOfLevel(int levelSpeed);  // the speed table; levelSpeed already clamped

  // ---- skins and colours (GameManager.Skins.cpp)
  // Reading gives the stored skin as written; writing stores it and colours the skin material
  // (0..10 the built-in pairs, clamped; above 10 the custom colours).
  int SkinID() const;
  void SkinID(int value);
  // The custom colours, stored as six hex digits; writing one shows it at once, whatever skin is on.
  engine::Color TopColor() const;
  void TopColor(engine::Color value);
  engine::Color BottomColor() const;
  void BottomColor(engine::Color value);
  // The scene hands over the shared material; the state dump reads it.
  const std::shared_ptr<engine::Material>& SkinMaterial() const { return skinMaterial; }
  void SkinMaterial(std::shared_ptr<engine::Material> material) { skinMaterial = std::move(material); }
  static constexpr const char* kTopColorProperty = "_TopColor";
  static constexpr const char* kBottomColorProperty = "_BottomColor";
  // The eleven built-in top (or bottom) colours, skin 0 first.
  static std::vector<Color32> BuiltInSkinColors(bool top);

 private:
  std::shared_ptr<engine::Material> skinMaterial;
  std::vector<Color32> topColor = BuiltInSkinColors(true);
  std::vector<Color32> bottomColor = BuiltInSkinColors(false);
  void SetSkinColor(const char* property, engine::Color value);
  // ---- end of skins and colours

 public:

 private:
  friend struct GameManagerProbe;  // tests and the replay runner reach the private steps

  void Init();
  void Play();
  bool CanMovePiece() const;
  bool OutsidePlay() const;
  void StartFromIdle();
  void RemoveAllTile();
  engine::Routine ResetRoutine();
  engine::Routine PauseBlink();
  void OnResetFillFull();
  void OnResetComplete();
  void Unfreeze();
  void RecordResult(bool toppedOut, const GameReplay* replay = nullptr);
  void KeepRankingReplay(const std::string& name, const GameReplay* replay);
  // ---- the rules and their view (GameManager.Rules.cpp)
  rules::Settings RulesSettings() const;
  void FollowClock();
  engine::Routine RunRules();  // the rules' timers, each frame where the engine runs its routines
  void ShowRules();            // what the rules reported, on the screen and the speaker
  void ShowSpawned(int piece);
  void ShowGroups();
  void ShowRowsTinted(int piece, float alpha);
  void ShowRowsRemoved(int piece);
  void Mirror(BaseTile& view, const rules::Piece& piece);
  void ApplyRules(rules::Command command);  // a command for the game as a whole (the pause)
  void ShowPaused(bool paused);
  int Adopt(BaseTile& view);
  BaseTile* ShownPiece(int piece) const;
  std::vector<engine::Ref<BaseTile>> shown_;  // the view of each rules piece, by its number
  uint64_t rulesGame_ = 1;                    // which rules game the views' numbers are of
  bool showing_ = false;
  bool landingFilledRows_ = false;
  BaseTile* RandomTile();
  BaseTile* SpawnTile(TileType type);
  void DrawPreview(TileType type);
  void UpdateLevelUpPercent();
  void BeginRecording();
  void ReportFinishedGame(const std::optional<GameReplay>& replay);
  uint64_t NextGameSeedToPlay();
  void TakeTicketForGame();
  void EndChallenge();
  void PutBackOptionsAChallengeKept();
  // The challenge in play beside the saved game, and again from it at the next start.
  void SaveChallengeBeside();
  bool HasSavedChallenge() const;
  void ForgetSavedChallenge();  // the player's options back, the saved challenge gone
  void GoOnWithSavedChallenge();
  bool followingRestored = false;  // the restored challenge game follows its ghost on this count
  unsigned long long restoredFrame = 0;
  ChallengeRace challenge;
  uint64_t gameSeed = 0;
  bool seedFresh = false;
  std::string nextTicket;  // the kept ticket the prepared game's seed is from
  std::string gameTicket;  // the ticket of the game in play
  bool unranked = false;
  bool onTicket = false;  // the game started last had a ticket (its own or the challenge's)
  void SaveTableData();
  void TakeScreenShareOptimize();
  std::shared_ptr<engine::Texture> renderTexture;
  std::optional<engine::Texture2D> _shareTexture;
  void ResetTableDataSave();
  int ScoreForLevelUp(int level);
  int TotalScoreForLevel(int level);
  int ScoreToLevel(int score);
};

// Named routines of the controller.
inline constexpr const char* kResetRoutineName = "ResetRoutine";
inline constexpr const char* kPauseBlinkName = "PauseBlink";
inline constexpr const char* kRulesRoutineName = "Rules";
