/*
 * Applies the command-line options before play starts, in an order that matters: random seed,
 * network and clock overrides, then the data folder, the store and settings file inside it, and
 * last the options that have to beat that file. Text is turned into numbers by parsers that take
 * the whole string or nothing. The first wrong argument ends the set-up with a message, and
 * whatever was applied before it stays applied.
 */
#include "app/Setup.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

// from_chars skips no leading spaces and takes no plus sign, and the end check refuses leftovers:
// "-5" gives -5, while "", " 5", "+5" and "5x" give nullopt, as does a number too large for long
// long.
std::optional<long long> ParseInt(const std::string& text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// from_chars also reads "inf" and "nan" as numbers, hence the isfinite test on top of the checks
// ParseInt makes.
std::optional<double> ParseDouble(const std::string& text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The range test has to come before the cast. "1e39" is a fine double but lies beyond the largest
// float, about 3.4e38, so it gives nullopt.
std::optional<float> ParseFloat(const std::string& text) {
  auto value = ParseDouble(text);
  if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*value);
}

bool SetStoreKey(const std::string& assignment, std::string& error) {
  // The split is at the first '=', so a value may hold more of them: "a=b=c" is key "a" with value
  // "b=c". An empty value passes here, but only a String key accepts it, since neither number
  // parser does.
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
      // ParseInt works in long long, so the int range is tested before narrowing: 3000000000 is
      // refused instead of being stored as another number.
      if (!v || *v < INT32_MIN || *v > INT32_MAX) {
        error = "store key '" + key + "' takes an integer, not " + engine::Quoted(value);
        return false;
      }
      prefs.SetInt(key, static_cast<int>(*v));
      break;
    }
    case StoreKey::Type::Float: {
      auto v = ParseFloat(value);
      if (!v) {
        error = "store key '" + key + "' takes a number, not " + engine::Quoted(value);
        return false;
      }
      prefs.SetFloat(key, *v);
      break;
    }
    case StoreKey::Type::String: prefs.SetString(key, value); break;
  }
  return true;
}


bool ApplyCommonOptions(const Options& options, std::string& error) {
  if (options.seed) engine::Random::Seed(*options.seed);
  if (options.network) engine::Device::OverrideReachability(*options.network);
  if (!options.clock.empty()) {
    int hour = -1, minute = -1;
    const char* text = options.clock.c_str();
    // The length and colon tests come first, so the pointers below stay inside the text. Each
    // from_chars must also stop exactly after two characters: "1x:30" stops after one and fails.
    // "-1:30" does parse, as hour -1, and is caught by the range test.
    const bool parsed = options.clock.size() == 5 && text[2] == ':' &&
                        std::from_chars(text, text + 2, hour).ptr == text + 2 &&
                        std::from_chars(text + 3, text + 5, minute).ptr == text + 5;
    if (!parsed || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
      error = "--clock must be HH:MM, for example 09:41";
      return false;
    }
    // The provider returns the same moment on every call, so the game's date and time stand still
    // at the given minute. The numbers are captured by value because the lambda outlives this
    // block.
    engine::Time::SetNowProvider([hour, minute] { return engine::DateTime{2026, 1, 1, hour, minute, 0}; });
  }
  // This must precede the PersistentDataPath() call below, which decides where both the store and
  // the settings file are looked for.
  if (!options.dataDir.empty() && !engine::Device::SetPersistentDataPath(options.dataDir)) {
    error = "--data-dir " + engine::Quoted(options.dataDir, engine::kQuotedPathLimit) + " cannot be created";
    return false;
  }
  std::string folder = engine::Device::PersistentDataPath();
  // A store that cannot be written is no reason not to play: it logs, and the game says on
  // screen that progress is not being saved.
  engine::Prefs::Current().SetSalvageCheck(SalvageableStoreRow);
  engine::Prefs::Current().Open((std::filesystem::path(folder) / "store.db").string());
  // The settings file first: the command line below beats it.
  ApplySettings(LoadSettings(folder));
  engine::Log::Info("Stackwell " + engine::Device::AppVersion() + ": data files in " + AssetFolder() + ", settings in " +
                    SettingsFile(folder));
  // These go into the store opened above, in the order given, so the last assignment to a key
  // wins. When one is refused, those before it have already been set.
  for (const std::string& assignment : options.sets) {
    std::string why;
    if (!SetStoreKey(assignment, why)) {
      error = "--set " + why;
      return false;
    }
  }
  if (!options.apiBaseUrl.empty()) {
    if (!IsWebAddress(options.apiBaseUrl, true)) {
      error = "--api-base-url must be an http:// or https:// address ending in /, not " + engine::Quoted(options.apiBaseUrl);
      return false;
    }
    // Assigned after ApplySettings, which puts the file's own address to work and would otherwise
    // replace this one.
    GameConfig::API_BASE_URL() = options.apiBaseUrl;
  }
  if (!options.deviceLanguage.empty()) {
    auto code = engine::Device::LanguageCode(options.deviceLanguage);
    if (!code) {
      error = "--device-language: unknown language " + engine::Quoted(options.deviceLanguage) +
              "; it takes these codes and names, in any case, a code also with a region or script after it "
              "(pt-BR, zh-Hant):";
      for (const engine::Device::Language& l : engine::Device::Languages())
        error += std::string(" ") + std::string(l.code) + " " + std::string(l.name) + ",";
      error += " and unknown (a language the game does not know)";
      return false;
    }
    engine::Device::OverrideSystemLanguage(*code);
  }
  return true;
}
