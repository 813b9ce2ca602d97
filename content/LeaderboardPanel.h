#pragma once

namespace engine {
class GameObject;
}

// Builds the leaderboard panel under the canvas, hidden: the name box (an LCD text field, OK,
// CLOSE) and the boards (DAY, WEEK, ALL TIME tabs, ten rows, the player's own rank, CHANGE NAME,
// CLOSE), with the controller that offers the name box after the first finished game.
// Object names: leaderboardPanel, leaderboardName, leaderboardOk, leaderboardDay, leaderboardWeek,
// leaderboardAll, leaderboardChallenge, leaderboardRename, leaderboardPlayChallenge, leaderboardClose.
void BuildLeaderboardPanel(engine::GameObject* canvas);
