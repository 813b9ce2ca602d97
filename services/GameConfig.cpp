#include "services/GameConfig.h"

std::string& GameConfig::API_BASE_URL() {
  static std::string value = "http://127.0.0.1:9004/";
  return value;
}

std::string& GameConfig::APP_URL() {
  static std::string value = "https://stackwell.example/app";
  return value;
}

std::string& GameConfig::MORE_APP_URL() {
  static std::string value = "https://stackwell.example/more";
  return value;
}

std::array<std::string, 5>& GameConfig::OTHER_GAME_URLS() {
  static std::array<std::string, 5> value = {
      "https://stackwell.example/games/1", "https://stackwell.example/games/2", "https://stackwell.example/games/3",
      "https://stackwell.example/games/4", "https://stackwell.example/games/5"};
  return value;
}

std::string& GameConfig::SUPPORT_MAIL() {
  static std::string value = "support@stackwell.example";
  return value;
}

std::string& GameConfig::LEADERBOARD_ID() {
  static std::string value = "stackwell_high_score";
  return value;
}
