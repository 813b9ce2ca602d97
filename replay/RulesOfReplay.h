#pragma once
#include <optional>

#include "replay/GameReplay.h"
#include "rules/Game.h"

// How a replay is handed to the rules: the same for verifying it and for watching it.
// What each recorded console command is to the rules; nothing for those that play no part.
inline std::optional<rules::Command> RulesCommand(ReplayCommand command) {
  switch (command) {
    case ReplayCommand::LeftDown: return rules::Command::LeftDown;
    case ReplayCommand::LeftUp: return rules::Command::LeftUp;
    case ReplayCommand::RightDown: return rules::Command::RightDown;
    case ReplayCommand::RightUp: return rules::Command::RightUp;
    case ReplayCommand::DownDown: return rules::Command::DownDown;
    case ReplayCommand::DownUp: return rules::Command::DownUp;
    case ReplayCommand::UpDown: return rules::Command::UpDown;
    case ReplayCommand::Rotate: return rules::Command::Rotate;
    case ReplayCommand::PauseRestart: return rules::Command::PauseRestart;
    // A reset that had happened would have ended the game without a replay: this one waited
    // for an ad the game went on under, and the game ended first.
    case ReplayCommand::Reset: return std::nullopt;
    // The options button pauses a running game under the panel; the panel itself plays no part.
    case ReplayCommand::Options: return rules::Command::Options;
    case ReplayCommand::Resume: return rules::Command::Resume;
    case ReplayCommand::FocusLost: return rules::Command::FocusLost;
    case ReplayCommand::FocusGained: return rules::Command::FocusGained;
    case ReplayCommand::kCount: return std::nullopt;
  }
  return std::nullopt;
}

inline rules::Settings RulesSettings(const ReplaySettings& s) {
  rules::Settings settings;
  settings.startLevel = s.level;
  settings.speedLevel = s.levelSpeed;
  settings.autoLevelUp = s.autoLevelUp;
  settings.quickDown = s.quickDown;
  return settings;
}

