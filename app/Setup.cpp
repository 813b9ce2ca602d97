/*
 * Turns already split command-line options into the running game's state. CheckCommonOptions goes
 * through the text options without changing anything, and ApplyCommonOptions calls it first, then
 * sets up the random seed, network state, clock, data folder, store, settings file and language in
 * that order. The order matters: the data folder decides where the store opens, the store must be
 * open before --set values go in, and the settings file is applied before the options that beat
 * it. The number parsers and the KEY=VALUE reader serve both the check and the write, so the two
 * passes accept the same text.
 */
#include "app/Setup.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>

#include "app/Settings.h"
#include "content/Localization.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Quoted.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "session/GameConfig.h"
#include "session/StoreKeys.h"

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" ends early and is refused, as are empty text, a leading space or '+', and a value too big
// for long long.
std::optional<long long> ParseInt(const std::string& text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseDouble(const std::string& text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan" as valid numbers, so the isfinite test is what keeps
  // them out.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(const std::string& text) {
  auto value = ParseDouble(text);
  // The range is tested before the cast, because converting a double beyond float's range is
  // undefined: 1e39 is a fine double but is refused here.
  if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*value);
}

namespace {

// Reads KEY=VALUE with the key's own type; writes it into the store only when `write` is set.
bool StoreAssignment(const std::string& assignment, bool write, std::string& error) {
  // The split is at the first '=', so "name=a=b" gives the value "a=b". An empty value passes for
  // a string key but fails the number parsers.
  auto eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = engine::Quoted(assignment) + " is not KEY=VALUE";
    return false;
  }
  std::string key = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  const StoreKey* entry = FindStoreKey(key);
  if (!entry) {
    error = "unknown store key " + engine::Quoted(key);
    return false;
  }
  engine::Prefs& prefs = engine::Prefs::Current();
  switch (entry->type) {
    case StoreKey::Type::Int: {
      auto v = ParseInt(value);
      // ParseInt works in long long, so 3000000000 parses and must be stopped here before the cast
      // to int.
      if (!v || *v < INT32_MIN || *v > INT32_MAX) {
        error = "store key '" + key + "' takes an integer, not " + engine::Quoted(value);
        return false;
      }
      if (write) prefs.SetInt(key, static_cast<int>(*v));
      break;
    }
    case StoreKey::Type::Float: {
      auto v = ParseFloat(value);
      if (!v) {
        error = "store key '" + key + "' takes a number, not " + engine::Quoted(value);
        return false;
      }
      if (write) prefs.SetFloat(key, *v);
      break;
    }
    case StoreKey::Type::String:
      if (write) prefs.SetString(key, value);
      break;
  }
  return true;
}

struct ClockTime {
  int hour, minute;
};

std::optional<ClockTime> ParseClock(const std::string& text) {
  int hour = -1, minute = -1;
  const char* chars = text.c_str();
  // The length is tested first, so the fixed positions after it are safe to read. Each half must
  // use up both its digits: "09:41" gives 9 and 41, while "9:41" is too short.
  const bool parsed = text.size() == 5 && chars[2] == ':' && std::from_chars(chars, chars + 2, hour).ptr == chars + 2 &&
                      std::from_chars(chars + 3, chars + 5, minute).ptr == chars + 5;
  if (!parsed || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  return ClockTime{hour, minute};
}

// settings.ini: beside the store when the data folder is given (tests, a copied folder), else in
// the user's configuration folder, brought over from the data folder once.
std::string PrepareSettingsFolder(const Options& options, const std::string& dataFolder) {
  // With a data folder given, nothing is moved and the user's configuration folder is not touched.
  if (!options.dataDir.empty()) return dataFolder;
  std::string folder = DefaultSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (folder.empty()) return dataFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The outcome is judged by whether the folder is there now, not by create_directories, which
  // also returns false when the folder already existed.
  if (!std::filesystem::is_directory(folder, ec)) {
    engine::Log::Error("Settings: cannot create the folder " + engine::Quoted(folder, engine::kQuotedPathLimit) +
                       "; settings.ini is kept in the data folder");
    return dataFolder;
  }
  MoveSettingsFromDataFolder(dataFolder, folder);
  return folder;
}

}  // namespace

bool SetStoreKey(const std::string& assignment, std::string& error) { return StoreAssignment(assignment, true, error); }

bool CheckCommonOptions(const Options& options, std::string& error) {
  if (!options.clock.empty() && !ParseClock(options.clock)) {
    error = "--clock must be HH:MM, for example 09:41";
    return false;
  }
  // With `write` false the values are only parsed, since the store is not open yet at this point.
  for (const std::string& assignment : options.sets) {
    std::string why;
    if (!StoreAssignment(assignment, false, why)) {
      error = "--set " + why;
      return false;
    }
  }
  if (!options.apiBaseUrl.empty() && !IsWebAddress(options.apiBaseUrl, true)) {
    error = "--api-base-url must be an http:// or https:// address ending in /, not " + engine::Quoted(options.apiBaseUrl);
    return false;
  }
  if (!options.deviceLanguage.empty() && !engine::Device::LanguageCode(options.deviceLanguage)) {
    error = "--device-language: unknown language " + engine::Quoted(options.deviceLanguage) +
            "; it takes these codes and names, in any case, a code also with a region or script after it "
            "(pt-BR, zh-Hant):";
    for (const engine::Device::Language& l : engine::Device::Languages())
      error += std::string(" ") + std::string(l.code) + " " + std::string(l.name) + ",";
    error += " and unknown (a language the game does not know)";
    return false;
  }
  return true;
}

bool ApplyCommonOptions(const Options& options, std::string& error) {
  // Every argument is checked before the data folder is made or a file written.
  if (!CheckCommonOptions(options, error)) return false;
  if (options.seed) engine::Random::Seed(*options.seed);
  if (options.network) engine::Device::OverrideReachability(*options.network);
  if (auto clock = ParseClock(options.clock)) {
    // The clock stands still: each call returns the same minute of the same day. Empty text fails
    // ParseClock, so without --clock no provider is set.
    engine::Time::SetNowProvider([t = *clock] { return engine::DateTime{2026, 1, 1, t.hour, t.minute, 0}; });
  }
  // This must come before PersistentDataPath is read below. On failure the seed, network and clock
  // set above stay in force.
  if (!options.dataDir.empty() && !engine::Device::SetPersistentDataPath(options.dataDir)) {
    error = "--data-dir " + engine::Quoted(options.dataDir, engine::kQuotedPathLimit) + " cannot be created";
    return false;
  }
  std::string folder = engine::Device::PersistentDataPath();
  // A store that cannot be written is no reason not to play: it logs, and the game says on
  // screen that progress is not being saved.
  engine::Prefs::Current().SetSalvageCheck(SalvageableStoreRow);
  engine::Prefs::Current().Open((std::filesystem::path(folder) / "store.db").string());
  UseSettingsFolder(PrepareSettingsFolder(options, folder));
  // The settings file first: the command line below beats it.
  ApplySettings(LoadSettings(SettingsFolderInUse()));
  engine::Log::Info("Stackwell " + engine::Device::AppVersion() + ": data files in " + AssetFolder() + ", settings in " +
                    SettingsFile(SettingsFolderInUse()));
  // Written in the order given, so when a key is repeated the last value stays.
  for (const std::string& assignment : options.sets) {
    std::string why;
    if (!SetStoreKey(assignment, why)) {
      error = "--set " + why;
      return false;
    }
  }
  if (!options.apiBaseUrl.empty()) GameConfig::API_BASE_URL() = options.apiBaseUrl;
  // The dereference relies on CheckCommonOptions having refused codes that LanguageCode does not
  // know.
  if (!options.deviceLanguage.empty()) engine::Device::OverrideSystemLanguage(*engine::Device::LanguageCode(options.deviceLanguage));
  return true;
}
