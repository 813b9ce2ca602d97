/*
 * Holds a name with its score; the constructor takes the name first.
 */
#pragma once
#include <string>

// One ranking entry.
struct Player {
  int score = 0;
  std::string name;

  Player() = default;
  Player(std::string name_, int score_) : score(score_), name(std::move(name_)) {}
};
