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
  // For picture tests: the same moment on the window and the runner.
  std::string clock;            // "HH:MM": the local time the clock shows, standing still
  std::optional<bool> network;  // the device's reachability, instead of its interfaces
  bool houseAds = false;        // the runner uses the desktop's own ad network, not the script's
  std::string recordScript;     // window: fixed 1/60 s frames, input written as a replay script
};
