#pragma once
#include <array>
#include <string>

// Constants shared across the game, and the addresses that are settings rather than constants.
class GameConfig {
 public:
  // The visible well.
  static constexpr int WIDTH = 10;
  static constexpr int HEIGHT = 20;
  static constexpr int MAX_SPEED_LEVEL = 20;
  static constexpr int MAX_LEVEL = 20;
  static constexpr int MAX_SHAPE_TYPE_RANDOM = 7;
  static constexpr int MAX_SKIN_ID = 11;

  // Store keys; the strings are the stored format.
  static constexpr const char* TOP_COLOR_KEY_SAVE = "TOP_COLOR_KEY_SAVE";
  static constexpr const char* BOTTOM_COLOR_KEY_SAVE = "BOTTOM_COLOR_KEY_SAVE";
  static constexpr const char* TABLE_DATA_KEY_SAVE = "TableData";
  static constexpr const char* RANKING_DATA_KEY_SAVE = "RankingData";
  static constexpr const char* NAME_KEY_SAVE = "UserName";
  static constexpr const char* ENABLE_RATING_TO_UNLOCK_CUSTOM_THEME = "A";
  static constexpr const char* APP_LAUNCH_COUNT_KEY_SAVE = "LAUGH_APP_COUNT_KEY_SAVE";
  static constexpr const char* RATE_STATUS_KEY_SAVE = "RateStatus";
  static constexpr const char* UNLOCK_CUSTOM_THEME_KEY_SAVE = "UNLOCK_CUSTOM_THEME_KEY_SAVE";

  // Addresses: settings with these defaults (the runner and the settings file may replace them).
  static std::string& API_BASE_URL();
  static std::string& APP_URL();
  static std::string& MORE_APP_URL();
  // The store pages of the five other games the about page promotes.
  static std::array<std::string, 5>& OTHER_GAME_URLS();
  static std::string& SUPPORT_MAIL();
  static std::string& LEADERBOARD_ID();
};
