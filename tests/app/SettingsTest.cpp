/*
 * Checks the settings text from parsing to use: which spellings are accepted, what is logged for
 * bad lines, which default then applies, and how the file on disk is created, edited or refused.
 * The parsing tests go through Parse, which needs no file and returns the settings together with
 * the captured log. Tests of the file itself use SettingsFolder, which gives each one an empty
 * folder and puts the default settings back afterwards, because ApplySettings changes state shared
 * by the whole process. Expected messages are compared as text, so a reworded message in the
 * parser has to be changed here as well.
 */
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/InputEvent.h"
#include "engine/Log.h"
#include "services/AdSettings.h"
#include "session/GameConfig.h"

namespace {

namespace key = engine::Key;
using K = KeyBindings;

// Binary mode leaves line endings untranslated, which the exact comparisons of CRLF files rely on.
// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and a
// LoadSettings right after it sees the whole text. Earlier content is replaced.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Settings read from `text` on top of the defaults, with the log lines they produced.
struct Parsed {
  Settings settings = Settings::Defaults();
  std::vector<std::string> log;
};
// The capture has to exist before ParseSettings runs, and its lines are copied out before it goes
// out of scope. The name s.ini is made up; it is there to be found again in the messages, as in
// s.ini:2.
Parsed Parse(const std::string& text) {
  engine::LogCapture capture;
  Parsed p;
  ParseSettings(text, "s.ini", p.settings);
  p.log = capture.Lines();
  return p;
}

// Used to print the captured lines when an expectation fails.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// The example with every `# key = value` line made live.
std::string Uncommented(const std::string& example) {
  // Turns "# width = 360" into "width = 360". Prose comments stay comments, because the pattern
  // wants a lower-case name, a space, an equals sign and a space straight after the hash.
  return std::regex_replace(example, std::regex(R"((^|\n)#\s*([a-z_]+ = ))"), "$1$2");
}

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() /
             ("stackwell-settings-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an interrupted run could have the same name; its
    // files would make LoadSettings skip writing the example.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The settings a test applied live in statics and would otherwise carry over into the next
    // test.
    ApplySettings(Settings::Defaults());
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

}  // namespace

TEST(SettingsTest, TheExampleHoldsEverySettingAtItsDefault) {
  const std::string example = SettingsExample();
  // As written, the example sets nothing, so this copy shows that an untouched file leaves the
  // defaults alone. The live copy shows that the values printed in the example are those same
  // defaults, and its empty log that each of its lines is accepted.
  Parsed commented = Parse(example);
  EXPECT_TRUE(commented.log.empty()) << Joined(commented.log);
  Parsed live = Parse(Uncommented(example));
  EXPECT_TRUE(live.log.empty()) << Joined(live.log);
  const Settings& d = Settings::Defaults();
  for (const Parsed* p : {&commented, &live}) {
    EXPECT_EQ(p->settings.appUrl, d.appUrl);
    EXPECT_EQ(p->settings.moreAppUrl, d.moreAppUrl);
    EXPECT_EQ(p->settings.otherGameUrls, d.otherGameUrls);
    EXPECT_EQ(p->settings.supportMail, d.supportMail);
    EXPECT_EQ(p->settings.leaderboardId, d.leaderboardId);
    EXPECT_EQ(p->settings.apiBaseUrl, d.apiBaseUrl);
    EXPECT_EQ(p->settings.adsEnabled, d.adsEnabled);
    EXPECT_EQ(p->settings.adUnits.interstitialUnitId, d.adUnits.interstitialUnitId);
    EXPECT_EQ(p->settings.windowWidth, d.windowWidth);
    EXPECT_EQ(p->settings.fullscreen, d.fullscreen);
    EXPECT_TRUE(p->settings.keys == K::Defaults());
  }
  // The live copy really has every line: a changed value in it shows.
  Parsed changed = Parse(std::regex_replace(Uncommented(example), std::regex("width = 360"), "width = 480"));
  EXPECT_EQ(changed.settings.windowWidth, 480);
}

// One text covers the freedoms together: a byte order mark, both comment signs, both line endings,
// spaces inside the section brackets and around the equals sign, any letter case in names, yes and
// off for the switches, and quotes around a value, which are not part of it. The empty log matters
// as much as the values, since none of these may cause a complaint.
TEST(SettingsTest, CommentsBlankLinesAndSpellingFreedoms) {
  Parsed p = Parse(
      "\xEF\xBB\xBF# a comment\r\n"
      "; another = comment\r\n"
      "\r\n"
      "  [ Window ]  \r\n"
      "# width = 1\r\n"
      "  Width   =   800  \r\n"
      "HEIGHT=900\r\n"
      "fullscreen = yes\r\n"
      "x = -1200\r\n"
      "y = Centre\r\n"
      "[links]\n"
      "app_url = \"https://example.org/a#b?c=d\"\n"
      "support_mail = \"help@example.org\"\n"
      "[ads]\n"
      "enabled = off\n");
  EXPECT_TRUE(p.log.empty()) << Joined(p.log);
  // The width of 1 sits behind a hash and must not count, so 800 is what remains.
  EXPECT_EQ(p.settings.windowWidth, 800);
  EXPECT_EQ(p.settings.windowHeight, 900);
  EXPECT_TRUE(p.settings.fullscreen);
  EXPECT_EQ(p.settings.windowX, -1200);  // a screen left of the first one
  EXPECT_EQ(p.settings.windowY, Settings::kCentred);
  EXPECT_EQ(p.settings.appUrl, "https://example.org/a#b?c=d");  // a # inside a value is not a comment
  EXPECT_EQ(p.settings.supportMail, "help@example.org");
  EXPECT_FALSE(p.settings.adsEnabled);
}

TEST(SettingsTest, BadValuesAreLoggedWithFileLineAndKeyAndTheDefaultIsUsed) {
  struct Case {
    std::string text;
    std::string message;  // part of the one log line expected
  };
  const Case cases[] = {
      {"[window]\nwidth = wide\n", "s.ini:2: [window] width: 'wide' is not a whole number of pixels from 100 to 10000; the default 360 is used"},
      {"[window]\n\nheight = 50\n", "s.ini:3: [window] height: '50' is not a whole number"},
      {"[window]\nx = left\n", "s.ini:2: [window] x: 'left' is not centre or a whole number of pixels from -100000 to 100000; the default centre is used"},
      {"[window]\ny = 200000\n", "s.ini:2: [window] y: '200000' is not centre or a whole number"},
      {"[window]\nfullscreen = maybe\n", "s.ini:2: [window] fullscreen: 'maybe' is not true or false; the default false is used"},
      {"[links]\napp_url = ftp://example.org/\n", "s.ini:2: [links] app_url: 'ftp://example.org/' is not an http:// or https:// address"},
      {"[links]\nmore_app_url = https://\n", "s.ini:2: [links] more_app_url: 'https://' is not an http:// or https:// address"},
      {"[server]\napi_base_url = http://127.0.0.1:9004\n", "s.ini:2: [server] api_base_url: 'http://127.0.0.1:9004' is not an http:// or https:// address ending in /"},
      {"[ads]\nenabled = sometimes\n", "s.ini:2: [ads] enabled: 'sometimes' is not true or false; the default true is used"},
      {"[ads]\nbanner_unit = two words\n", "s.ini:2: [ads] banner_unit: 'two words' is not an id (one word, no spaces)"},
      {"[links]\nleaderboard_id = \n", "s.ini:2: [links] leaderboard_id: '' is not an id"},
      {"[links]\nother_game_3 = stackwell.example/3\n", "s.ini:2: [links] other_game_3: 'stackwell.example/3' is not an http"},
      {"[links]\nsupport_mail = support.example.org\n", "s.ini:2: [links] support_mail: 'support.example.org' is not a mail address"},
      {"[links]\nsupport_mail = a@b.org?cc=c@d.org\n", "the default support@stackwell.example is used"},
      {"[keys]\nleft = Lfet\n", "s.ini:2: [keys] left: unknown key 'Lfet'"},
      {"[keys]\nleft = \n", "s.ini:2: [keys] left: no key named (write none for no key); the default Left is used"},
      {"[keys]\nrotate = Z,, X\n", "s.ini:2: [keys] rotate: an empty key name between commas"},
      {"[keys]\nrotate = Z, Escape\n", "s.ini:2: [keys] rotate: Escape cannot be bound (Escape always goes back, F11 always switches fullscreen); the default Space, X is used"},
      {"[keys]\nback = F11\n", "s.ini:2: [keys] back: F11 cannot be bound"},
      {"[keys]\nall = nothing\n", "s.ini:2: [keys] all: 'nothing' is not understood"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    // Stops the test here if the count is off, because log[0] is read next and an empty log has no
    // such element.
    ASSERT_EQ(p.log.size(), 1u) << c.text << Joined(p.log);
    EXPECT_NE(p.log[0].find(c.message), std::string::npos) << p.log[0];
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(p.log[0].rfind("error: ", 0), 0u) << p.log[0];
    // Comparing the other settings too shows that a bad line changes nothing besides. For the key
    // cases it also shows that a malformed list is dropped whole: from "Z, Escape" not even Z is
    // kept, and rotate stays on Space and X.
    const Settings& d = Settings::Defaults();
    EXPECT_EQ(p.settings.windowWidth, d.windowWidth) << c.text;
    EXPECT_EQ(p.settings.windowHeight, d.windowHeight) << c.text;
    EXPECT_EQ(p.settings.fullscreen, d.fullscreen) << c.text;
    EXPECT_EQ(p.settings.appUrl, d.appUrl) << c.text;
    EXPECT_EQ(p.settings.moreAppUrl, d.moreAppUrl) << c.text;
    EXPECT_EQ(p.settings.otherGameUrls, d.otherGameUrls) << c.text;
    EXPECT_EQ(p.settings.supportMail, d.supportMail) << c.text;
    EXPECT_EQ(p.settings.leaderboardId, d.leaderboardId) << c.text;
    EXPECT_EQ(p.settings.apiBaseUrl, d.apiBaseUrl) << c.text;
    EXPECT_EQ(p.settings.adsEnabled, d.adsEnabled) << c.text;
    EXPECT_EQ(p.settings.adUnits.bannerUnitId, d.adUnits.bannerUnitId) << c.text;
    EXPECT_TRUE(p.settings.keys == K::Defaults()) << c.text;
  }
  // A bad line after a good one: the default, not the earlier value.
  Parsed overwritten = Parse("[window]\nwidth = 500\nwidth = huge\n");
  EXPECT_EQ(overwritten.settings.windowWidth, 360);
}

TEST(SettingsTest, UnknownSectionsKeysAndLinesAreLoggedAndTheRestStillCounts) {
  Parsed p = Parse(
      "width = 700\n"            // 1: before any section
      "[window]\n"               // 2
      "heigth = 700\n"           // 3: misspelt
      "just some words\n"        // 4: no '='
      "[sound]\n"                // 5: no such section
      "volume = 3\n"             // 6: ignored with its section, no line of its own
      "[window]\n"               // 7
      "width = 700\n"            // 8
      "[keys]\n"                 // 9
      "jump = Space\n");         // 10: no such button
  EXPECT_EQ(p.settings.windowWidth, 700);
  ASSERT_EQ(p.log.size(), 5u) << Joined(p.log);
  EXPECT_NE(p.log[0].find("s.ini:1: width: outside any [section]"), std::string::npos) << p.log[0];
  EXPECT_NE(p.log[1].find("s.ini:3: [window] heigth: unknown setting; it is ignored (settings here: width, height, x, y, fullscreen)"),
            std::string::npos) << p.log[1];
  EXPECT_NE(p.log[2].find("s.ini:4: 'just some words' is not a `key = value` line"), std::string::npos) << p.log[2];
  EXPECT_NE(p.log[3].find("s.ini:5: unknown section [sound]"), std::string::npos) << p.log[3];
  EXPECT_NE(p.log[4].find("s.ini:10: [keys] jump: unknown button"), std::string::npos) << p.log[4];
}

// A later line for the same button replaces the earlier one, so reset ends on its own default R
// and not on F1. Writing none leaves a button without a key on purpose, which is different from an
// empty value, an error. Escape is accepted here because it is bound to back; on rotate it is
// refused.
TEST(SettingsTest, KeyBindingsByPhysicalKeyNameWithResetsToDefaults) {
  Parsed p = Parse(
      "[keys]\n"
      "rotate = z, Comma\n"
      "share = S\n"
      "pause = none\n"
      "back = Escape, Backspace\n"
      "sound = Keypad 5\n"
      "reset = F1\n"
      "reset = default\n");
  EXPECT_TRUE(p.log.empty()) << Joined(p.log);
  const KeyBindings& k = p.settings.keys;
  // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma in the list would split the macro's arguments. Comma is compared by its key code, 54, as
  // Keypad 5 is by 93 below.
  EXPECT_EQ(k.Keys(K::Rotate), (std::vector<int>{key::Z, 54}));
  EXPECT_EQ(k.Keys(K::Share), std::vector<int>{key::S});
  EXPECT_TRUE(k.Keys(K::Pause).empty());
  EXPECT_EQ(k.Keys(K::Back), (std::vector<int>{key::Escape, key::Backspace}));
  EXPECT_EQ(k.Keys(K::Sound), std::vector<int>{93});
  EXPECT_EQ(k.Keys(K::Reset), std::vector<int>{key::R});
  EXPECT_EQ(k.Keys(K::Left), std::vector<int>{key::Left});

  // `all = default` undoes the lines above it; the lines below it still count.
  Parsed reset = Parse("[keys]\nrotate = Z\nleft = A\nall = default\nright = D\n");
  EXPECT_TRUE(reset.log.empty()) << Joined(reset.log);
  // Built from the defaults plus the one line after the reset, so a leftover Z on rotate or A on
  // left would make the comparison fail.
  KeyBindings expected = K::Defaults();
  expected.Set(K::Right, {key::D});
  EXPECT_TRUE(reset.settings.keys == expected);
}

TEST(SettingsTest, AKeyPressesOneButtonOnly) {
  // Written beats default: Space leaves rotate quietly, which keeps X.
  Parsed taken = Parse("[keys]\nleft = Space\n");
  EXPECT_TRUE(taken.log.empty()) << Joined(taken.log);
  // Rotate starts with Space and X. The written line moves Space to left, and rotate is not
  // reported because no line of the file asked for it there.
  EXPECT_EQ(taken.settings.keys.Keys(K::Left), std::vector<int>{key::Space});
  EXPECT_EQ(taken.settings.keys.Keys(K::Rotate), std::vector<int>{key::X});

  // Two written lines: the earlier keeps the key, the later is told and loses it; left with no
  // key at all it falls back to its own default.
  Parsed clash = Parse("[keys]\nleft = A\nright = A, D\nup = A\n");
  // Left takes A first. Right asks for A and D, loses A and keeps D. Up asks for A alone, is left
  // with nothing and returns to the Up key. That makes two losers and two log lines.
  ASSERT_EQ(clash.log.size(), 2u) << Joined(clash.log);
  EXPECT_NE(clash.log[0].find("s.ini:3: [keys] right: A already presses left"), std::string::npos) << clash.log[0];
  EXPECT_NE(clash.log[1].find("s.ini:4: [keys] up: A already presses left"), std::string::npos) << clash.log[1];
  EXPECT_EQ(clash.settings.keys.Keys(K::Left), std::vector<int>{key::A});
  EXPECT_EQ(clash.settings.keys.Keys(K::Right), std::vector<int>{key::D});
  EXPECT_EQ(clash.settings.keys.Keys(K::Up), std::vector<int>{key::Up});
  // Checks the lookup in both directions. ButtonOf can name one button for a key, so a key still
  // listed under two buttons would fail for one of them.
  for (int b = 0; b < K::kButtonCount; ++b)
    for (int k : clash.settings.keys.Keys(static_cast<K::Button>(b)))
      EXPECT_EQ(clash.settings.keys.ButtonOf(k), static_cast<K::Button>(b)) << K::KeyName(k);
}

TEST_F(SettingsFolder, TheExampleIsWrittenOnceAndThePlayersFileIsNeverReplaced) {
  // The folder is empty at this point, so this first load is the one that writes the example.
  Settings first = LoadSettings(folder.string());
  const auto path = folder / "settings.ini";
  EXPECT_EQ(ReadFile(path), SettingsExample());
  EXPECT_EQ(first.windowWidth, Settings::Defaults().windowWidth);

  const std::string mine = "# my own notes\n[window]\nwidth = 1000\n";
  WriteFile(path, mine);
  // Starts after the first load and stays open over the next two, so the message about width 1 is
  // caught here.
  engine::LogCapture capture;
  Settings second = LoadSettings(folder.string());
  EXPECT_EQ(second.windowWidth, 1000);
  EXPECT_EQ(ReadFile(path), mine);

  // A width of 1 is below the allowed 100. The load falls back to 360, and the log names the real
  // path of the file where the parsing tests have s.ini.
  WriteFile(path, "[window]\nwidth = 1\n");
  Settings bad = LoadSettings(folder.string());
  EXPECT_EQ(bad.windowWidth, 360);
  EXPECT_TRUE(capture.Contains((path.string() + ":2: [window] width: '1'"))) << Joined(capture.Lines());
}

TEST_F(SettingsFolder, RememberingFullscreenChangesOneLineAndKeepsTheRest) {
  LoadSettings(folder.string());
  const auto path = (folder / "settings.ini").string();
  // Keeps the untouched text, from which the expected result is built below.
  const std::string example = ReadFile(path);

  ASSERT_TRUE(RememberSetting(path, "window", "fullscreen", "true"));
  std::string once = ReadFile(path);
  // The new line goes directly under the commented one, which stays as a note of the default.
  // Comparing the whole file shows that nothing else moved.
  EXPECT_EQ(once, std::regex_replace(example, std::regex("# fullscreen = false\n"), "# fullscreen = false\nfullscreen = true\n"));
  // Switching off and on again has to rewrite the line added above. A second fullscreen line would
  // make the file differ from the first result.
  ASSERT_TRUE(RememberSetting(path, "window", "fullscreen", "false"));
  ASSERT_TRUE(RememberSetting(path, "window", "fullscreen", "true"));
  EXPECT_EQ(ReadFile(path), once);
  EXPECT_TRUE(LoadSettings(folder.string()).fullscreen);

  // A file of the player's own, with no [window] section and CRLF lines.
  WriteFile(path, "; mine\r\n[keys]\r\nleft = A\r\n");
  ASSERT_TRUE(RememberSetting(path, "window", "fullscreen", "true"));
  // A missing section is added at the end after a blank line, and the added lines take the CRLF
  // ending the file already uses.
  EXPECT_EQ(ReadFile(path), "; mine\r\n[keys]\r\nleft = A\r\n\r\n[window]\r\nfullscreen = true\r\n");
  Settings read = LoadSettings(folder.string());
  EXPECT_TRUE(read.fullscreen);
  EXPECT_EQ(read.keys.Keys(K::Left), std::vector<int>{key::A});
  // No file with the .new suffix may be left beside the settings once the change is done.
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));

  // Kept elsewhere behind a link: the file there changes and the link stays a link.
  const auto kept = folder / "dotfiles.ini";
  // Moves the real file away and puts a link in its place. Fullscreen was true in it, so reading
  // false afterwards shows that the change went through the link.
  std::filesystem::rename(path, kept);
  std::filesystem::create_symlink(kept, path);
  ASSERT_TRUE(RememberSetting(path, "window", "fullscreen", "false"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_FALSE(LoadSettings(folder.string()).fullscreen);
}

TEST_F(SettingsFolder, ApplyingPutsTheSettingsToWork) {
  // Each value set here differs from its default; otherwise the checks below could pass without
  // ApplySettings having done anything.
  Settings s = Settings::Defaults();
  s.appUrl = "https://example.org/app";
  s.apiBaseUrl = "http://10.0.0.2:8000/";
  s.otherGameUrls[4] = "https://example.org/five";
  s.supportMail = "help@example.org";
  s.leaderboardId = "weekly";
  s.keys.Set(K::Rotate, {key::Z});
  s.adsEnabled = false;
  ApplySettings(s);
  EXPECT_EQ(GameConfig::APP_URL(), "https://example.org/app");
  EXPECT_EQ(GameConfig::API_BASE_URL(), "http://10.0.0.2:8000/");
  EXPECT_EQ(GameConfig::OTHER_GAME_URLS()[4], "https://example.org/five");
  EXPECT_EQ(GameConfig::SUPPORT_MAIL(), "help@example.org");
  EXPECT_EQ(GameConfig::LEADERBOARD_ID(), "weekly");
  // The rest of the game reads the bindings through Current, so the applied set must be the one it
  // returns.
  EXPECT_EQ(KeyBindings::Current().Keys(K::Rotate), std::vector<int>{key::Z});
  EXPECT_EQ(CurrentSettings().appUrl, "https://example.org/app");
  EXPECT_FALSE(AdSettings::adsEnabled);

  // Applying a second time must replace the first values completely, which SettingsFolder relies
  // on when it restores the defaults after each test.
  ApplySettings(Settings::Defaults());
  EXPECT_TRUE(AdSettings::adsEnabled);
  EXPECT_EQ(GameConfig::APP_URL(), Settings::Defaults().appUrl);
  EXPECT_TRUE(KeyBindings::Current() == K::Defaults());
}

TEST(SettingsTest, WebAddresses) {
  const std::pair<const char*, bool> plain[] = {
      {"https://example.org", true}, {"http://127.0.0.1:9004/", true}, {"https://a.b/c?d=e#f", true},
      {"ftp://example.org", false},  {"https://", false},              {"https:///path", false},
      {"example.org", false},        {"https://exa mple.org", false},  {"", false},
  };
  for (auto [text, ok] : plain) EXPECT_EQ(IsWebAddress(text, false), ok) << text;
  EXPECT_TRUE(IsWebAddress("http://127.0.0.1:9004/", true));
  EXPECT_FALSE(IsWebAddress("http://127.0.0.1:9004", true));
}

// The documentation stays true: the README's table lists every setting with its default, and
// the example in docs/ is the one the game writes.
TEST(SettingsTest, TheDocumentationMatchesTheGame) {
  const std::filesystem::path source = STACKWELL_SOURCE_DIR;
  EXPECT_EQ(ReadFile(source / "docs" / "settings.example.ini"), SettingsExample())
      << "rewrite docs/settings.example.ini from a fresh settings.ini";
  const std::string readme = ReadFile(source / "README.md");
  std::smatch m;
  std::string section;
  // Uncommenting first gives one plain line for each setting, so a setting added to the example
  // without a README row fails below.
  std::istringstream example(Uncommented(SettingsExample()));
  for (std::string line; std::getline(example, line);) {
    // The section name is copied into a string because m is filled again by the next match and
    // refers to text in line, which changes on each turn.
    if (std::regex_match(line, m, std::regex(R"(\[(\w+)\])"))) section = m[1];
    if (!std::regex_match(line, m, std::regex(R"(([a-z_]+) = (.*))"))) continue;
    // The name all resets the key bindings as a group and has no default of its own to list.
    if (m[1] == "all") continue;
    // For width in the window section, the row must hold window, width and 360 in three cells,
    // spaced exactly like this; a realigned table in the README would not be found.
    std::string row = "| `" + section + "` | `" + std::string(m[1]) + "` | `" + std::string(m[2]) + "` |";
    EXPECT_NE(readme.find(row), std::string::npos) << "README.md has no row " << row;
  }
}

// What is not a settings file is refused whole, at once, and never rewritten: the game starts on
// the defaults with one line saying why.
TEST_F(SettingsFolder, AnythingButASmallRegularFileIsRefusedWithOneLine) {
  const auto path = folder / "settings.ini";
  // Valid text that would give a width of 1000. It also opens the oversized file, so reading just
  // the beginning of that file would show up as 1000 instead of the default.
  const std::string good = "[window]\nwidth = 1000\n";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* why;
  };
  // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so a loader
  // that simply opened and read the path would hang on the first two. The oversized file has 22
  // bytes of settings and then 1048576 hashes, 22 over the limit.
  const Case cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is a named pipe, not a file"},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }, "is a device, not a file"},
      {"a folder", [&] { std::filesystem::create_directory(path); }, "is a folder, not a file"},
      {"a file over 1 MiB", [&] { WriteFile(path, good + std::string(1024 * 1024, '#')); }, "is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case made, whatever its kind. A link is removed itself and its
    // target is left alone.
    std::filesystem::remove_all(path);
    c.make();
    engine::LogCapture capture;
    Settings read = LoadSettings(folder.string());
    EXPECT_EQ(read.windowWidth, Settings::Defaults().windowWidth);
    ASSERT_EQ(capture.Lines().size(), 1u) << Joined(capture.Lines());
    EXPECT_EQ(capture.Lines()[0], "error: Settings: " + path.string() + " " + c.why + "; the defaults are used");
    // F11 leaves it alone too.
    EXPECT_FALSE(RememberSetting(path.string(), "window", "fullscreen", "true"));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
    // Fails if a small ordinary file has taken the place of what was there. The order of the tests
    // matters: the size is asked only of a regular file, since asking it of a pipe or folder can
    // throw.
    EXPECT_FALSE(std::filesystem::is_regular_file(path) && !std::filesystem::is_symlink(path) &&
                 std::filesystem::file_size(path) < 1024 * 1024);
  }
  // Exactly 1 MiB is still a settings file.
  std::filesystem::remove_all(path);
  // Padded with newlines to exactly 1048576 bytes, so the limit itself is still allowed and the
  // width of 1000 is read.
  WriteFile(path, good + std::string(1024 * 1024 - good.size(), '\n'));
  EXPECT_EQ(LoadSettings(folder.string()).windowWidth, 1000);
}

// A file of junk: each line it logs quotes the file's text escaped (no control byte reaches the
// terminal) and cut short, and a file of many bad lines lists only the first of them.
TEST(SettingsTest, BadTextIsQuotedEscapedAndCutAndTheLinesAreFew) {
  const std::string huge(10 * 1000 * 1000, 'a');
  struct Case {
    std::string text;
    std::string shown;  // part of the one line expected
  };
  // Bytes below 0x20 and bytes that are not valid UTF-8 appear as escapes, while the valid pair c3
  // a9 is kept as it is. An apostrophe gets a backslash because the messages use it as their
  // quote. Some literals are split in two because a hex escape takes in as many hex digits as
  // follow: without the split, 9b and 31 would be read as one number.
  const Case cases[] = {
      {huge + "\n", "s.ini:1: 'aaaaaaaaaa"},
      {"[window]\nwidth = " + huge + "\n", "s.ini:2: [window] width: 'aaaa"},
      {"[window]\n" + huge + " = 1\n", "s.ini:2: [window] aaaa"},
      {"[" + huge + "]\n", "s.ini:1: unknown section [aaaa"},
      {"[keys]\nleft = " + huge + "\n", "s.ini:2: [keys] left: unknown key 'aaaa"},
      {"[links]\napp_url = \x1b[2J\x07\xff\xc3\xa9\n", "'\\x1b[2J\\x07\\xff\xc3\xa9' is not an http"},
      {"[ads]\nbanner_unit = it's\tcut\n", "'it\\'s\\tcut' is not an id"},
      {"\x9b" "31m\n", "s.ini:1: '\\x9b31m' is not"},
      {"[links]\nsupport_mail = \xc2\x9b" "1m\n", "'\\xc2\\x9b1m' is not a mail address"},  // a C1 control in UTF-8
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    // The printed text is cut so that a failure does not put ten million characters on the
    // terminal.
    ASSERT_EQ(p.log.size(), 1u) << c.text.substr(0, 80) << Joined(p.log).substr(0, 2000);
    const std::string& line = p.log[0];
    EXPECT_NE(line.find(c.shown), std::string::npos) << line.substr(0, 400);
    EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
    for (char ch : line) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
    // True for the cases built from huge, whose message must give the full length in place of the
    // part cut off.
    if (c.text.size() > huge.size()) {
      EXPECT_NE(line.find("... (10000000 bytes)"), std::string::npos) << line;
    }
  }

  std::string junk = "[window]\n";
  for (int i = 0; i < 1000; ++i) junk += "width = wide\n";
  Parsed many = Parse(junk);
  ASSERT_EQ(many.log.size(), 21u);
  EXPECT_NE(many.log[19].find("s.ini:21: [window] width"), std::string::npos) << many.log[19];
  EXPECT_EQ(many.log[20], "error: s.ini: 980 more problems are not listed (only the first 20 are)");
}

TEST(SettingsTest, TheConfigurationFolderFollowsTheXdgRules) {
  struct Case {
    const char* xdgConfigHome;
    const char* home;
    std::string folder;
  };
  // An absolute first value is used directly; otherwise .config under an absolute home is taken.
  // With neither, the result is an empty path.
  const Case cases[] = {
      {"/x/config", "/home/p", "/x/config/stackwell"},
      {nullptr, "/home/p", "/home/p/.config/stackwell"},
      {"", "/home/p", "/home/p/.config/stackwell"},
      {"relative/config", "/home/p", "/home/p/.config/stackwell"},  // only an absolute one counts
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  // Unset values are null pointers, which must not be streamed as text, so the failure message
  // prints a word for them.
  for (const Case& c : cases)
    EXPECT_EQ(DefaultSettingsFolder(c.xdgConfigHome, c.home), c.folder)
        << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}
