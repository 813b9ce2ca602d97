#pragma once
#include <array>
#include <string>
#include <string_view>

#include "content/KeyBindings.h"
#include "services/AdSettings.h"

// The player's settings file, settings.ini in ~/.config/stackwell (or the --data-dir folder). An
// INI file: [section] lines, `key = value` lines, whole-line comments starting with # or ;. On
// first start the game writes it with every setting commented out at its default and never
// writes over it afterwards, except the lines under [window]: F11 keeps `fullscreen` up to date,
// and the window's size and place are written when the game ends. The command line beats the file.
struct Settings {
  std::string appUrl;      // [links] app_url: the store page (rating, the share text)
  std::string moreAppUrl;  // [links] more_app_url: the maker's page
  std::array<std::string, 5> otherGameUrls;  // [links] other_game_1..5: the about page's other games
  std::string supportMail;    // [links] support_mail: where feedback goes
  std::string leaderboardId;  // [links] leaderboard_id
  std::string apiBaseUrl;  // [server] api_base_url
  bool adsEnabled = true;  // [ads] enabled: AdSettings::adsEnabled for the run
  AdSettings adUnits;      // [ads] banner_unit, interstitial_unit, rewarded_video_unit
  int windowWidth = 360;   // [window] width, height: the window's size in pixels at start
  int windowHeight = 640;
  // [window] x, y: where its top-left corner was last, in desktop pixels; kCentred (the file's
  // "centre") until the game has written a place.
  static constexpr int kCentred = -1000000;
  int windowX = kCentred;
  int windowY = kCentred;
  bool fullscreen = false;  // [window] fullscreen
  KeyBindings keys = KeyBindings::Defaults();  // [keys] one line per button

  // The game's own values: the built-in addresses and units, the default keys.
  static const Settings& Defaults();
};

inline constexpr const char* kSettingsFileName = "settings.ini";
// The window's side in pixels, in the file and on the command line (--size) alike.
inline constexpr int kMinWindowSide = 100;
inline constexpr int kMaxWindowSide = 10000;
// A window's place: anywhere a desktop of several screens can put it.
inline constexpr int kMaxWindowPlace = 100000;
std::string SettingsFile(const std::string& folder);

// Where settings.ini lives when no data folder is given: $XDG_CONFIG_HOME/stackwell, else
// ~/.config/stackwell (a relative XDG_CONFIG_HOME is ignored, as the XDG rules say). Empty when
// neither can be named. The values are the environment's, either may be null.
std::string DefaultSettingsFolder(const char* xdgConfigHome, const char* home);

// Older versions kept settings.ini in the data folder: it is moved to `settingsFolder` once,
// as it stands, when that folder has none yet (logged). Nothing happens when both have one.
void MoveSettingsFromDataFolder(const std::string& dataFolder, const std::string& settingsFolder);

// The folder of the settings file in use (set at start, read where a setting is remembered).
void UseSettingsFolder(std::string folder);
const std::string& SettingsFolderInUse();

// The file written on first start: every setting, commented out, at its default.
std::string SettingsExample();

// Reads settings text over `settings`. A line that is not understood is logged as
// "FILE:LINE: [section] key: what is wrong; the default is used" and leaves that setting at its
// default; the rest of the file still counts. The text quoted from the file is escaped and cut
// short, and only the first problems of a file are listed, then their count.
void ParseSettings(std::string_view text, const std::string& fileName, Settings& settings);

// The settings file in `folder`: writes the example when there is no file (never over one
// that exists), then reads the file. Anything but a regular file of at most 1 MiB (a folder, a
// pipe, a link to a device) is refused with one line, and the defaults are used.
Settings LoadSettings(const std::string& folder);

// Puts the settings to work: the addresses, the key bindings, ads on or off. Remembered for
// CurrentSettings().
void ApplySettings(const Settings& settings);
const Settings& CurrentSettings();

// The address checks the file and the command line share: http:// or https:// and a host, no
// spaces; `trailingSlash` asks for a final '/' (a base that paths are appended to).
bool IsWebAddress(std::string_view text, bool trailingSlash);

// Writes one value into the file and leaves every other line as the player wrote it: the key's
// lines in the section get the new value, else one line is added under the section's commented
// example (or under its header, or in a new section at the end). False (logged) when the file
// cannot be written.
bool RememberSetting(const std::string& path, std::string_view section, std::string_view key, std::string_view value);
