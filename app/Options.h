#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The command line of both the windowed game and the headless replay runner.
struct Options {
  bool headless = false;
  std::string dataDir;
  std::optional<unsigned long long> seed;
  int width = 720, height = 1280;
  bool sizeGiven = false;  // --size was on the command line
  std::vector<std::string> sets;  // KEY=VALUE, in order
  std::string script;
  std::string stateFile;
  std::string screenshotFile;
  int frames = 1;
  std::string apiBaseUrl;
  std::string deviceLanguage;
};
