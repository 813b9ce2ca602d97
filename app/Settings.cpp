/*
 * Reads, writes and applies the game's settings file. Entries ties each setting outside [keys] to
 * a section, a name, a kind and a field, and the parser, the example file and the messages work
 * from that table; KeysReader handles [keys]. LoadSettings writes a commented example when there
 * is no file, and otherwise parses the file over the defaults. ApplySettings copies the result
 * into the game's globals, which Settings::Defaults must have read before. RememberSetting changes
 * one setting in the file on disk and leaves the settings in memory alone.
 */
#include "app/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/InputEvent.h"
#include "engine/Log.h"
#include "engine/Quoted.h"
#include "engine/RegularFile.h"
#include "session/GameConfig.h"

namespace {

// A settings file is a few kilobytes; a longer one is not a settings file.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;
// A file of junk must not flood the log: the first problems are told, the rest counted.
constexpr int kMaxReportedProblems = 20;

// How a value is checked and which accessor of its Entry is used: flag for Flag, number for
// WindowSide and WindowPlace, text for the others.
enum class Kind { Address, BaseAddress, Mail, Id, Flag, WindowSide, WindowPlace };

// One setting outside [keys]: where it lives, what it is, and the field it fills.
struct Entry {
  const char* section;
  const char* key;
  Kind kind;
  const char* help;
  // Exactly one of these three is set, and it must match kind: Read calls it by kind without a
  // null check, while Shown takes the first that is set.
  std::string& (*text)(Settings&) = nullptr;
  bool& (*flag)(Settings&) = nullptr;
  int& (*number)(Settings&) = nullptr;
};

// The order counts for the example file, which prints the settings of a section as they stand
// here. A null help text puts a setting under the help of the one before. A help text of several
// lines must start its later lines with #, because SettingsExample adds the sign to the first line
// only.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"links", "app_url", Kind::Address, "The game's store page: the rating prompts open it and the share text names it.",
       [](Settings& s) -> std::string& { return s.appUrl; }},
      {"links", "more_app_url", Kind::Address, "The maker's page of other games.",
       [](Settings& s) -> std::string& { return s.moreAppUrl; }},
      {"links", "other_game_1", Kind::Address, "The store pages of the five games the about page shows.",
       [](Settings& s) -> std::string& { return s.otherGameUrls[0]; }},
      {"links", "other_game_2", Kind::Address, nullptr, [](Settings& s) -> std::string& { return s.otherGameUrls[1]; }},
      {"links", "other_game_3", Kind::Address, nullptr, [](Settings& s) -> std::string& { return s.otherGameUrls[2]; }},
      {"links", "other_game_4", Kind::Address, nullptr, [](Settings& s) -> std::string& { return s.otherGameUrls[3]; }},
      {"links", "other_game_5", Kind::Address, nullptr, [](Settings& s) -> std::string& { return s.otherGameUrls[4]; }},
      {"links", "support_mail", Kind::Mail, "The mail address the feedback button writes to.",
       [](Settings& s) -> std::string& { return s.supportMail; }},
      {"links", "leaderboard_id", Kind::Id, "The leaderboard the high score is reported to.",
       [](Settings& s) -> std::string& { return s.leaderboardId; }},
      {"server", "api_base_url", Kind::BaseAddress,
       "The API server the game asks for its remote configuration (see stackwell-api); ends with /.",
       [](Settings& s) -> std::string& { return s.apiBaseUrl; }},
      {"ads", "enabled", Kind::Flag, "Ads on (true) or off (false). Off, every ad request fails at once and nothing waits for one.",
       nullptr, [](Settings& s) -> bool& { return s.adsEnabled; }},
      {"ads", "banner_unit", Kind::Id, "The ad units the game asks for.",
       [](Settings& s) -> std::string& { return s.adUnits.bannerUnitId; }},
      {"ads", "interstitial_unit", Kind::Id, nullptr,
       [](Settings& s) -> std::string& { return s.adUnits.interstitialUnitId; }},
      {"ads", "rewarded_video_unit", Kind::Id, nullptr,
       [](Settings& s) -> std::string& { return s.adUnits.rewardedVideoUnitId; }},
      {"window", "width", Kind::WindowSide, "The window's size in pixels when the game starts (--size beats it).",
       nullptr, nullptr, [](Settings& s) -> int& { return s.windowWidth; }},
      {"window", "height", Kind::WindowSide, nullptr, nullptr, nullptr,
       [](Settings& s) -> int& { return s.windowHeight; }},
      {"window", "x", Kind::WindowPlace,
       "Where the window's top-left corner was, in desktop pixels (centre: the middle of the screen).\n"
       "# The game writes the window's size and place here when it ends and keeps them on a screen.",
       nullptr, nullptr, [](Settings& s) -> int& { return s.windowX; }},
      {"window", "y", Kind::WindowPlace, nullptr, nullptr, nullptr, [](Settings& s) -> int& { return s.windowY; }},
      {"window", "fullscreen", Kind::Flag, "Start in fullscreen; F11 or Alt+Enter switches it and the game writes the choice here.",
       nullptr, [](Settings& s) -> bool& { return s.fullscreen; }},
  };
  return entries;
}

// The sections a file may have, in the order SettingsExample prints them. An entry whose section
// is not listed here would be neither printed nor read; keys has no entries and is handled apart.
// ParseSettings repeats the names in its message about unknown sections, so the two change
// together.
constexpr std::array<const char*, 5> kSections = {"links", "server", "ads", "window", "keys"};

// The cast to unsigned char is needed here and below: isspace and its kin are undefined for a
// negative char, which a byte of UTF-8 text can be. A trailing \r is trimmed too, so files with
// Windows line ends read the same.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsComment(std::string_view trimmed) { return !trimmed.empty() && (trimmed[0] == '#' || trimmed[0] == ';'); }

// "[name]" to "name" (lower case), or nothing.
std::optional<std::string> SectionName(std::string_view trimmed) {
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return Lower(Trim(trimmed.substr(1, trimmed.size() - 2)));
}

// The value in the file's own spelling, for the example file and for falling back to a default. s
// is not const because the accessors take a plain reference; nothing in it is changed.
std::string Shown(const Entry& entry, Settings& s) {
  if (entry.text) return entry.text(s);
  if (entry.flag) return entry.flag(s) ? "true" : "false";
  if (entry.kind == Kind::WindowPlace && entry.number(s) == Settings::kCentred) return "centre";
  return std::to_string(entry.number(s));
}

std::optional<bool> ParseFlag(std::string_view value) {
  std::string v = Lower(value);
  if (v == "true" || v == "yes" || v == "on" || v == "1") return true;
  if (v == "false" || v == "no" || v == "off" || v == "0") return false;
  return std::nullopt;
}

// name@domain.tld with nothing that would break a mailto: link.
bool IsMailAddress(std::string_view text) {
  size_t at = text.find('@');
  // There must be one @ with something before it. The domain after it needs a dot that is neither
  // its first character nor its last: b.c passes, while b, .c and a b with a dot behind it do not.
  if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return false;
  std::string_view domain = text.substr(at + 1);
  size_t dot = domain.find('.');
  if (dot == std::string_view::npos || dot == 0 || domain.back() == '.') return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c)) || c == '?' ||
           c == '&' || c == '#' || c == '/' || c == ':';
  });
}

// Reads `value` into the entry's field; false with `why` when it does not fit.
bool Read(const Entry& entry, std::string_view value, Settings& s, std::string& why) {
  // A value that does not fit leaves the field as it was; ParseSettings then puts the default in.
  // A new Kind needs its own case here, because the return after the switch refuses a value
  // without giving a reason.
  switch (entry.kind) {
    case Kind::Address:
    case Kind::BaseAddress: {
      bool base = entry.kind == Kind::BaseAddress;
      if (!IsWebAddress(value, base)) {
        why = engine::Quoted(value) + " is not an http:// or https:// address" + (base ? " ending in /" : "");
        return false;
      }
      entry.text(s) = std::string(value);
      return true;
    }
    case Kind::Mail:
      if (!IsMailAddress(value)) {
        why = engine::Quoted(value) + " is not a mail address (name@example.org)";
        return false;
      }
      entry.text(s) = std::string(value);
      return true;
    case Kind::Id:
      if (value.empty() || std::any_of(value.begin(), value.end(), [](char c) {
            return std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c));
          })) {
        why = engine::Quoted(value) + " is not an id (one word, no spaces)";
        return false;
      }
      entry.text(s) = std::string(value);
      return true;
    case Kind::Flag: {
      auto flag = ParseFlag(value);
      if (!flag) {
        why = engine::Quoted(value) + " is not true or false";
        return false;
      }
      entry.flag(s) = *flag;
      return true;
    }
    case Kind::WindowSide: {
      int number = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      // The number must use up the whole value: 800px stops at the p, an empty value or a leading
      // + is an error, and a number too big for int sets ec. The range is tested last.
      if (ec != std::errc() || end != value.data() + value.size() || number < kMinWindowSide || number > kMaxWindowSide) {
        why = engine::Quoted(value) + " is not a whole number of pixels from " + std::to_string(kMinWindowSide) +
              " to " + std::to_string(kMaxWindowSide);
        return false;
      }
      entry.number(s) = number;
      return true;
    }
    case Kind::WindowPlace: {
      const std::string v = Lower(value);
      if (v == "centre" || v == "center") {
        // A marker kept in the same field as a real position; Shown turns it back into the word
        // centre.
        entry.number(s) = Settings::kCentred;
        return true;
      }
      int number = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (ec != std::errc() || end != value.data() + value.size() || number < -kMaxWindowPlace || number > kMaxWindowPlace) {
        why = engine::Quoted(value) + " is not centre or a whole number of pixels from " + std::to_string(-kMaxWindowPlace) +
              " to " + std::to_string(kMaxWindowPlace);
        return false;
      }
      entry.number(s) = number;
      return true;
    }
  }
  return false;
}

const Entry* FindEntry(std::string_view section, std::string_view key) {
  for (const Entry& e : Entries())
    if (section == e.section && key == e.key) return &e;
  return nullptr;
}

std::string KeysOf(std::string_view section) {
  std::string list;
  if (section == "keys") {
    for (std::string_view name : KeyBindings::kButtonNames) list += std::string(list.empty() ? "" : ", ") + std::string(name);
    return list + ", all";
  }
  for (const Entry& e : Entries())
    if (section == e.section) list += std::string(list.empty() ? "" : ", ") + e.key;
  return list;
}

bool IsDefaultWord(std::string_view value) {
  std::string v = Lower(value);
  return v == "default" || v == "defaults";
}

// The error lines of one file: "FILE:LINE: what is wrong", the first few of them, then one line
// counting the rest.
class Problems {
 public:
  explicit Problems(const std::string& fileName) : file_(engine::Printable(fileName, engine::kQuotedPathLimit)) {}

  // The count goes on past the limit so that Finish can tell the rest: with 25 problems, 20 are
  // logged and one more line speaks of 5.
  void At(int line, const std::string& what) {
    if (++count_ <= kMaxReportedProblems) engine::Log::Error(file_ + ":" + std::to_string(line) + ": " + what);
  }
  void Finish() const {
    if (count_ > kMaxReportedProblems)
      engine::Log::Error(file_ + ": " + std::to_string(count_ - kMaxReportedProblems) +
                         " more problems are not listed (only the first " + std::to_string(kMaxReportedProblems) + " are)");
  }

 private:
  std::string file_;
  int count_ = 0;
};

// A key or section name from the file, as a log line shows it.
std::string Name(std::string_view name) { return engine::Printable(name, 40); }

// Reads the [keys] lines of one file and settles keys named for two buttons.
class KeysReader {
 public:
  KeysReader(Problems& problems, KeyBindings& keys) : problems_(problems), keys_(keys) {}

  void Line(int line, const std::string& key, std::string_view value) {
    auto report = [&](const std::string& what) { problems_.At(line, "[keys] " + Name(key) + ": " + what); };
    // This puts everything back, including the record of which line set what, so button lines
    // above it are forgotten and those below it count. A value other than default leaves the
    // bindings alone.
    if (key == "all") {
      if (!IsDefaultWord(value)) {
        report(engine::Quoted(value) + " is not understood (all = default puts every key back); it is ignored");
        return;
      }
      keys_ = KeyBindings::Defaults();
      lines_.fill(0);
      return;
    }
    auto button = KeyBindings::ButtonByName(key);
    if (!button) {
      report("unknown button; it is ignored (buttons: " + KeysOf("keys") + ")");
      return;
    }
    const std::vector<int>& fallback = KeyBindings::Defaults().Keys(*button);
    auto useDefault = [&](const std::string& why) {
      report(why + "; the default " + KeyBindings::Describe(fallback) + " is used");
      keys_.Set(*button, fallback);
      lines_[*button] = 0;
    };
    if (IsDefaultWord(value)) {
      keys_.Set(*button, fallback);
      lines_[*button] = 0;
      return;
    }
    std::vector<int> parsed;
    std::string why;
    if (!KeyBindings::ParseKeys(value, parsed, why)) return useDefault(why);
    for (int k : parsed) {
      // Escape may be listed for Back alone, and another reserved key for no button. One such key
      // turns down the whole value: left = A, F11 gives left its default keys, not just A.
      bool allowed = !KeyBindings::IsReserved(k) || (*button == KeyBindings::Back && k == engine::Key::Escape);
      if (!allowed)
        return useDefault(KeyBindings::Describe({k}) +
                          " cannot be bound (Escape always goes back, F11 always switches fullscreen)");
    }
    keys_.Set(*button, std::move(parsed));
    lines_[*button] = line;
  }

  // A key may press one button only. Bindings written in the file win over defaults, and an
  // earlier line over a later one; the loser drops that key and keeps its others, or falls back
  // to its default keys that are still free when none is left.
  void Settle() {
    // Sorts the buttons by the line that set them. Defaults count as the largest line number and
    // so come last, and the stable sort keeps them in button order.
    std::array<int, KeyBindings::kButtonCount> order{};
    for (int i = 0; i < KeyBindings::kButtonCount; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      int la = lines_[a] ? lines_[a] : INT32_MAX, lb = lines_[b] ? lines_[b] : INT32_MAX;
      return la < lb;
    });
    // Which button holds each key so far, -1 for none. A key outside 0 to 511 does not count as
    // free, which keeps the index in range; it is dropped without a message.
    std::array<int, 512> owner;
    owner.fill(-1);
    for (int b : order) {
      auto button = static_cast<KeyBindings::Button>(b);
      auto free = [&](int k) { return k >= 0 && k < static_cast<int>(owner.size()) && owner[k] < 0; };
      std::vector<int> kept;
      for (int k : keys_.Keys(button)) {
        if (free(k)) {
          kept.push_back(k);
          continue;
        }
        if (lines_[b] && k >= 0 && k < static_cast<int>(owner.size()))
          problems_.At(lines_[b], "[keys] " + std::string(KeyBindings::ButtonName(button)) + ": " + KeyBindings::Describe({k}) +
                                      " already presses " +
                                      std::string(KeyBindings::ButtonName(static_cast<KeyBindings::Button>(owner[k]))) +
                                      "; it is left out here");
      }
      // A button set to no keys has an empty list already and stays empty; only one that lost all
      // of its keys gets defaults back.
      if (kept.empty() && lines_[b] && !keys_.Keys(button).empty())
        for (int k : KeyBindings::Defaults().Keys(button))
          if (free(k)) kept.push_back(k);
      for (int k : kept) owner[k] = b;
      if (kept != keys_.Keys(button)) keys_.Set(button, std::move(kept));
    }
  }

 private:
  Problems& problems_;
  KeyBindings& keys_;
  std::array<int, KeyBindings::kButtonCount> lines_{};  // the line that set each button, 0: the default
};

Settings& Current() {
  static Settings current = Settings::Defaults();
  return current;
}

}  // namespace

const Settings& Settings::Defaults() {
  // Taken from the game's constants before any settings file replaces them.
  static const Settings defaults = [] {
    // Fields not set here keep what a new Settings starts with. This is built once, at the first
    // call, so later calls still give the built-in values after ApplySettings has replaced the
    // constants, provided the first call came before that.
    Settings s;
    s.appUrl = GameConfig::APP_URL();
    s.moreAppUrl = GameConfig::MORE_APP_URL();
    s.otherGameUrls = GameConfig::OTHER_GAME_URLS();
    s.supportMail = GameConfig::SUPPORT_MAIL();
    s.leaderboardId = GameConfig::LEADERBOARD_ID();
    s.apiBaseUrl = GameConfig::API_BASE_URL();
    return s;
  }();
  return defaults;
}

std::string SettingsFile(const std::string& folder) {
  return (std::filesystem::path(folder) / kSettingsFileName).string();
}

std::string DefaultSettingsFolder(const char* xdgConfigHome, const char* home) {
  // Only an absolute path counts; a relative or empty value is passed over and the home folder is
  // tried. With neither usable the result is empty, and the caller must be ready for that.
  if (xdgConfigHome && xdgConfigHome[0] == '/') return (std::filesystem::path(xdgConfigHome) / "stackwell").string();
  if (home && home[0] == '/') return (std::filesystem::path(home) / ".config" / "stackwell").string();
  return {};
}

void MoveSettingsFromDataFolder(const std::string& dataFolder, const std::string& settingsFolder) {
  namespace fs = std::filesystem;
  const fs::path from = SettingsFile(dataFolder), to = SettingsFile(settingsFolder);
  std::error_code ec;
  // Moves only a plain file, and only when nothing has the target's name yet. symlink_status looks
  // at a link itself, so a link in the data folder stays where it is, and even a broken link at
  // the target stops the move.
  if (from == to || !fs::is_regular_file(fs::symlink_status(from, ec)) || fs::exists(fs::symlink_status(to, ec))) return;
  fs::create_directories(settingsFolder, ec);
  fs::rename(from, to, ec);
  if (ec) {
    // Another file system: a copy that is whole before the old one goes.
    ec.clear();
    const fs::path part = to.string() + ".new";
    std::string why;
    if (!engine::CopyRegularFile(from.string(), part.string(), why)) ec = std::make_error_code(std::errc::io_error);
    if (!ec) fs::rename(part, to, ec);
    if (ec) {
      fs::remove(part, ec);
      engine::Log::Error("Settings: cannot move " + from.string() + " to " + to.string() + "; it is read where it is");
      return;
    }
    // If this fails both files stay; the next call finds the target and moves nothing.
    fs::remove(from, ec);
  }
  engine::Log::Info("Settings: moved " + from.string() + " to " + to.string());
}

namespace {
std::string& CurrentSettingsFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

void UseSettingsFolder(std::string folder) { CurrentSettingsFolder() = std::move(folder); }
const std::string& SettingsFolderInUse() { return CurrentSettingsFolder(); }

bool IsWebAddress(std::string_view text, bool trailingSlash) {
  std::string_view rest;
  if (text.substr(0, 7) == "http://")
    rest = text.substr(7);
  else if (text.substr(0, 8) == "https://")
    rest = text.substr(8);
  else
    return false;
  // Something must follow the scheme, and it must not be a slash, so a bare scheme fails and so
  // does a third slash. The scheme itself is matched in lower case only.
  if (rest.empty() || rest[0] == '/') return false;
  for (char c : text)
    if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c))) return false;
  return !trailingSlash || text.back() == '/';
}

std::string SettingsExample() {
  Settings d = Settings::Defaults();
  std::string out =
      "# Stackwell settings.\n"
      "#\n"
      "# The game wrote this file at its first start with every setting at its default, commented\n"
      "# out. To change a setting, remove the # in front of it and edit the value. The game never\n"
      "# writes over this file; it only keeps [window] up to date (fullscreen when you press F11, the\n"
      "# window's size and place when the game ends). Delete the file to get a fresh copy. The command\n"
      "# line beats this file (--api-base-url, --size). A value the game cannot use is reported in its\n"
      "# log with this file's name, the line and the key, and the default is used instead.\n";
  for (std::string_view section : kSections) {
    out.append("\n[").append(section).append("]\n");
    if (section == "keys") {
      out +=
          "# The keys that press each on-screen button, by their place on the keyboard: SDL scancode\n"
          "# names such as Left, Space, X, F1, Return, Keypad 4, Left Shift (the comma key is Comma).\n"
          "# Separate several keys with commas; none means no key; default gives the button its\n"
          "# default keys. The line\n"
          "#   all = default\n"
          "# puts every button back to its default keys (lines below it still count). Escape always\n"
          "# works as back, and F11 or Alt+Enter always switches fullscreen.\n";
      for (int b = 0; b < KeyBindings::kButtonCount; ++b) {
        auto button = static_cast<KeyBindings::Button>(b);
        out.append("# ").append(KeyBindings::ButtonName(button)).append(" = ");
        out.append(KeyBindings::Describe(d.keys.Keys(button))).append("\n");
      }
      continue;
    }
    // The settings are written commented out, so a fresh file parses to the defaults, and
    // RememberSetting later finds the place for its own line.
    for (const Entry& e : Entries()) {
      if (section != e.section) continue;
      if (e.help) out.append("# ").append(e.help).append("\n");
      out.append("# ").append(e.key).append(" = ").append(Shown(e, d)).append("\n");
    }
  }
  return out;
}

// Reads the text over settings, which the caller has filled beforehand, as LoadSettings does with
// the defaults: what the file does not name keeps its value. When a setting stands there twice,
// the later line wins. A line that cannot be used is reported and reading goes on.
void ParseSettings(std::string_view text, const std::string& fileName, Settings& settings) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark from some editors
  Settings defaults = Settings::Defaults();
  Problems problems(fileName);
  KeysReader keys(problems, settings.keys);
  std::string section;
  bool knownSection = false;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank lines and comments are skipped, so the numbers in the log match an
    // editor's.
    ++number;
    std::string_view line = Trim(raw);
    if (line.empty() || IsComment(line)) continue;
    if (auto name = SectionName(line)) {
      section = *name;
      knownSection = std::find(kSections.begin(), kSections.end(), section) != kSections.end();
      if (!knownSection)
        problems.At(number, "unknown section [" + Name(section) + "]; its lines are ignored (sections: links, server, ads, window, keys)");
      continue;
    }
    // Split at the first =, so a value may hold more of them, as web addresses can. A # after the
    // value is part of it: only whole lines are comments.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
      problems.At(number, engine::Quoted(line) + " is not a `key = value` line; it is ignored");
      continue;
    }
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    // One pair of quotes is dropped after the trimming, so a quoted value keeps the blanks at its
    // ends. The size check keeps a lone quote from counting as both.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (section.empty()) {
      problems.At(number, Name(key) + ": outside any [section]; it is ignored");
      continue;
    }
    if (!knownSection) continue;
    if (section == "keys") {
      keys.Line(number, key, value);
      continue;
    }
    const Entry* entry = FindEntry(section, key);
    if (!entry) {
      problems.At(number, "[" + section + "] " + Name(key) + ": unknown setting; it is ignored (settings here: " + KeysOf(section) + ")");
      continue;
    }
    std::string why;
    if (!Read(*entry, value, settings, why)) {
      // The default, not an earlier line's value: what the example file promises.
      Read(*entry, Shown(*entry, defaults), settings, why);
      problems.At(number, "[" + section + "] " + key + ": " + why + "; the default " + Shown(*entry, defaults) + " is used");
    }
  }
  // Needs all lines first, since a later one may set a button again or put all of them back. It
  // can report problems itself, so it comes before Finish.
  keys.Settle();
  problems.Finish();
}

Settings LoadSettings(const std::string& folder) {
  Settings settings = Settings::Defaults();
  const std::string path = SettingsFile(folder);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // "x": made only if it does not exist, so a player's file is never written over.
    if (std::FILE* f = std::fopen(path.c_str(), "wx")) {
      std::string example = SettingsExample();
      bool written = std::fwrite(example.data(), 1, example.size(), f) == example.size();
      // fclose stands first in the condition, so the file is closed even after a short write, and
      // an error that shows only at closing counts too.
      written = std::fclose(f) == 0 && written;
      if (!written) engine::Log::Error("Settings: cannot write the example settings file " + path);
      // There is nothing to read back: the example has its settings commented out, so it would
      // give these same defaults.
      return settings;
    }
    // The file may have turned up since the first check, made by another process; then it is read
    // below like any other.
    if (!std::filesystem::exists(path, ec)) {
      engine::Log::Error("Settings: cannot write the example settings file " + path + "; the defaults are used");
      return settings;
    }
  }
  std::string text, why;
  if (engine::ReadRegularFile(path, kMaxSettingsBytes, text, why) != engine::FileRead::Read) {
    engine::Log::Error("Settings: " + engine::Printable(path, engine::kQuotedPathLimit) + " " + why + "; the defaults are used");
    return settings;
  }
  ParseSettings(text, path, settings);
  return settings;
}

void ApplySettings(const Settings& settings) {
  (void)Settings::Defaults();  // the built-in values are taken before they are replaced
  GameConfig::APP_URL() = settings.appUrl;
  GameConfig::MORE_APP_URL() = settings.moreAppUrl;
  GameConfig::OTHER_GAME_URLS() = settings.otherGameUrls;
  GameConfig::SUPPORT_MAIL() = settings.supportMail;
  GameConfig::LEADERBOARD_ID() = settings.leaderboardId;
  GameConfig::API_BASE_URL() = settings.apiBaseUrl;
  KeyBindings::Current() = settings.keys;
  AdSettings::adsEnabled = settings.adsEnabled;
  Current() = settings;
}

const Settings& CurrentSettings() { return Current(); }

// Sets one setting in the file and keeps the other lines, comments included, as they are. The
// value is written as it stands, so it must be a single line in a form that Read accepts. Returns
// false, with the reason logged, when the new file could not be put in place.
bool RememberSetting(const std::string& link, std::string_view section, std::string_view key, std::string_view value) {
  // A settings file kept elsewhere behind a link is updated there, and the link stays.
  std::error_code linkError;
  const std::string path =
      std::filesystem::is_symlink(link, linkError) ? std::filesystem::canonical(link, linkError).string() : link;
  if (linkError) {
    engine::Log::Error("Settings: cannot follow the link " + link + ": " + linkError.message());
    return false;
  }
  std::vector<std::string> lines;
  {
    // Only a settings file is rewritten; a pipe, a device or a huge file behind the name is not.
    std::string text, why;
    engine::FileRead read = engine::ReadRegularFile(path, kMaxSettingsBytes, text, why);
    if (read == engine::FileRead::Refused) {
      engine::Log::Error("Settings: " + engine::Printable(path, engine::kQuotedPathLimit) + " " + why + "; " + std::string(key) + " is not remembered");
      return false;
    }
    // Line by line as getline splits them: a last line without its newline still counts.
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  // The lines keep their \r, as they are split at \n only. New lines get one too when the first
  // line has it, so the file keeps one kind of line end.
  bool crlf = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r';
  const std::string eol = crlf ? "\r" : "";
  const std::string wanted = Lower(section), name = Lower(key);
  const std::string active = std::string(key) + " = " + std::string(value) + eol;

  bool replaced = false;
  std::optional<size_t> header, example;
  std::string current;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = Trim(lines[i]);
    if (auto s = SectionName(line)) {
      current = *s;
      if (current == wanted && !header) header = i;
      continue;
    }
    if (current != wanted) continue;
    bool commented = IsComment(line);
    std::string_view body = commented ? Trim(line.substr(1)) : line;
    size_t eq = body.find('=');
    if (eq == std::string_view::npos || Lower(Trim(body.substr(0, eq))) != name) continue;
    if (commented) {
      example = i;
    } else {
      // Each active line of the setting is replaced, not just the first, because ParseSettings
      // lets the last one win.
      lines[i] = active;
      replaced = true;
    }
  }
  if (!replaced) {
    if (example || header) {
      // Goes right below the last commented-out line of this setting, or else below the section's
      // first header. The commented line stays, so the file still shows the default.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*(example ? example : header) + 1), active);
    } else {
      // The section is not there yet: it goes at the end, after a blank line unless the file is
      // empty or already ends in one.
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(eol);
      lines.push_back("[" + std::string(section) + "]" + eol);
      lines.push_back(active);
    }
  }

  // A whole new file moved into place: a crash never leaves half a settings file.
  const std::string temporary = path + ".new";
  {
    std::string whole;
    for (const std::string& line : lines) whole.append(line).append("\n");
    std::string why;
    if (!engine::WriteWholeFile(temporary, whole, why)) {
      engine::Log::Error("Settings: cannot write " + temporary);
      return false;
    }
  }
  std::error_code ec;
  // path is the link's target, so the new file and the old one share a folder, and the link itself
  // is not replaced.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    engine::Log::Error("Settings: cannot replace " + path + ": " + ec.message());
    // The reason is logged first, because this call puts its own result in ec.
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}
