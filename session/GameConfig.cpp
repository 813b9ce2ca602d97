/*
 * Each address is a function-local static returned by reference, so a value assigned through it is
 * what later calls return.
 */
#include "session/GameConfig.h"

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
