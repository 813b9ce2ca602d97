/*
 * Static forwards that let tests and the replay runner call the controller's private steps and
 * reach some of its private fields.
 */
#pragma once
#include "session/GameManager.h"

// Reaches the controller's private steps for tests and the replay runner's state dump.
struct GameManagerProbe {
  static void Play(GameManager& g) { g.Play(); }
  static void StartFromIdle(GameManager& g) { g.StartFromIdle(); }
  static void RemoveAllTile(GameManager& g) { g.RemoveAllTile(); }
  static void SaveTableData(GameManager& g) { g.SaveTableData(); }
  static bool IsGameOverFlag(const GameManager& g) { return g.isGameOver; }
  // Target and progress are held both in the controller's fields and in the rules, so they are set
  // together; writing one side alone could leave the two disagreeing.
  static void SetScoreToLevelUp(GameManager& g, int target, int progress) {
    g.scoreToLevelUp = target;
    g.curScoreLevelUp = progress;
    g.rules_.SetSpeedProgress(target, progress);
  }
  static int ScoreForLevelUp(GameManager& g, int level) { return g.ScoreForLevelUp(level); }
  static int TotalScoreForLevel(GameManager& g, int level) { return g.TotalScoreForLevel(level); }
  static int ScoreToLevel(GameManager& g, int score) { return g.ScoreToLevel(score); }
  static BaseTile* RandomTile(GameManager& g) { return g.RandomTile(); }
};
