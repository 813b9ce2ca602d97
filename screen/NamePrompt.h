#pragma once
#include "engine/Routine.h"
#include "services/SingletonMono.h"

// Offers the leaderboard's name box once, after the first finished game that would be reported
// while nobody is signed in. Only when a leaderboard server answers (without one a name cannot be
// chosen, and a player with no server is never bothered), and only at a calm moment: the idle
// screen back and nothing over it (no dialog, panel or ad), for a short while. Closing the box
// without a name is remembered in the store: it is offered once, never at every game over.
class NamePrompt : public SingletonMono<NamePrompt> {
 public:
  static constexpr double kCalmSeconds = 1.0;  // real time the idle screen stays clear first

  // A finished game was handed to the leaderboard.
  void GameReported();
  // The box is due and waits for a calm moment.
  bool Waiting() const { return waiting_; }
  // Nothing holds the screen: the idle state, no panel with the keyboard, no ad.
  static bool Calm();
  // Whether the box is still to be offered.
  static bool Due();

 private:
  engine::Routine WaitForCalm();
  bool checking_ = false;
  bool waiting_ = false;
};
