// The game in progress survives the app leaving; finished games enter the local ranking.
#include <algorithm>

#include "board/BaseTile.h"
#include "board/SaveTile.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "rules/Scoring.h"
#include "screen/GUIManager.h"
#include "services/LeaderboardService.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"
#include "session/StoreKeys.h"
#include "session/TableData.h"

namespace {
engine::Prefs& Store() { return engine::Prefs::Current(); }
}  // namespace

void GameManager::OnApplicationPause(bool paused) {
  if (paused && gameState == GameState::Playing) SaveTableData();
}

// A desktop window that loses focus mid-game pauses, as the pause button would; the game in play is
// saved first, whichever of the background and focus notifications comes first.
void GameManager::OnApplicationFocus(bool focused) {
  GameRecorder::Scope note(focused ? ReplayCommand::FocusGained : ReplayCommand::FocusLost);
  if (focused || gameState != GameState::Playing) return;
  SaveTableData();
  OnPauseRestartButtonClick();
}

void GameManager::OnApplicationQuit() {
  if (gameState == GameState::Playing) SaveTableData();
}

void GameManager::SaveTableData() {
  if (!currentTile) return;
  std::vector<Location> cells;
  for (auto& ref : tiles) {
    BaseTile* t = ref.get();
    if (!t) continue;
    for (const Location& c : t->Cells()) cells.emplace_back(t->location.x + c.x, t->location.y + c.y);
  }
  TableData data(AutoLevelUp(), LevelSpeed(), curScoreLevelUp, std::move(cells), Score(), currentTile->type,
                 NextTileType());
  Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, data.ToJson());
  SaveChallengeBeside();
  Store().Save();
}

void GameManager::ResetTableDataSave() { Store().SetString(GameConfig::TABLE_DATA_KEY_SAVE, ""); }

bool GameManager::ReloadDataSave() {
  std::string text = Store().GetString(GameConfig::TABLE_DATA_KEY_SAVE, "");
  std::optional<TableData> data = TableData::FromJson(text);
  if (!data) {
    ForgetSavedChallenge();
    // Kept aside so nothing is lost, then cleared so later starts do not fail the same way.
    if (!text.empty()) {
      Store().SetString(store_keys::TableDataDamaged.name, text);
      engine::Log::Error("Saved game could not be read; kept under TableDataDamaged and cleared");
      ResetTableDataSave();
      RandomNextTile();  // the start step left the preview to the restore
    }
    return false;
  }
  engine::GameObject* group = engine::Instantiate(dicTile[TileType::Save], baseGrid.get());
  SaveTile* save = group ? group->GetComponent<SaveTile>() : nullptr;
  if (!save) {
    engine::Log::Error("Saved game could not be restored: no SaveTile template");
    ForgetSavedChallenge();
    return false;
  }
  // The rules play the restored game on from here: the last game's play goes, the well is the
  // saved cells, the piece is the one made below.
  ++rulesGame_;
  shown_.clear();
  rules_.Restore(RulesSettings());
  save->Init(data->locations);
  bool aboveTheWell = false;
  for (const Location& c : save->Cells()) {
    if (c.y < 20) {
      if (c.x >= 0 && c.x < 10 && c.y >= 0) tileFilled[c.x][c.y] = true;
    } else {
      aboveTheWell = true;
    }
  }
  tiles.emplace_back(save);
  AutoLevelUp(data->AutoLevelUp);
  GUIManager* gui = GUIManager::instance();
  gui->RefreshUI();
  if (AutoLevelUp() == 1) {
    LevelSpeed(data->speedLevel);
    scoreToLevelUp = rules::PointsToNextSpeed(LevelSpeed());
    curScoreLevelUp = data->curScoreLevelUp;
    rules_.SetSpeedProgress(scoreToLevelUp, curScoreLevelUp);
    UpdateLevelUpPercent();
  }
  ReloadNextTile(data->curTile);
  // A restored game has no replay from its start: it is the local ranking's only.
  GameRecorder::Get().Abandon();
  unranked = LeaderboardService::Current().IsSignedIn();
  onTicket = false;
  if (HasSavedChallenge()) GoOnWithSavedChallenge();
  gui->HideMainView();
  if (gui->scoreLabel) gui->scoreLabel->text("SCORE");
  // A cell above the well asks for a game over, once all cells are in and the score is the saved
  // one. A game that ends here is recorded and reset like any other: no piece, and no pause over
  // the reset effect, which would then wait for ever.
  if (aboveTheWell && IsGameOver()) {
    ReloadNextTile(data->nextTile);
    Score(data->score);
    GameOver();
    return true;
  }
  LoadNextTile();
  ReloadNextTile(data->nextTile);
  Score(data->score);
  // The rules hold the restored game paused until the player goes on.
  rules_.Freeze();
  ShowRules();
  return true;
}

bool GameManager::AddPlayerToRanking(Player player) {
  auto& players = rankingData.players;
  std::sort(players.begin(), players.end(), [](const Player& a, const Player& b) { return a.score > b.score; });
  if (players.size() > 7) {
    if (player.score <= players.back().score) return false;
    players.pop_back();
  }
  players.push_back(std::move(player));
  Store().SetString(GameConfig::RANKING_DATA_KEY_SAVE, rankingData.ToJson());
  return true;
}

// The game that just entered the ranking keeps its replay beside it (when it could be recorded);
// the games of rows it pushed out go.
void GameManager::KeepRankingReplay(const std::string& name, const GameReplay* replay) {
  const bool added = replay != nullptr;
  if (replay)
    rankingReplays.games.push_back(
        {replay->score, RankingData::StorableName(name), Base64Encode(EncodeReplay(*replay))});
  if (rankingReplays.KeepOnly(rankingData.players) || added)
    Store().SetString(RankingReplays::kStoreKey, rankingReplays.ToJson());
}

void GameManager::LogTileFill() {
  engine::Log::Error("===================");
  for (int row = 19; row >= 0; --row) {
    std::string line;
    for (int x = 0; x < 10; ++x) {
      line += tileFilled[x][row] ? '1' : '0';
      line += ' ';
    }
    line += '\n';
    engine::Log::Error(line);
  }
}
