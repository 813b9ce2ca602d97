/*
 * Checks the engine's Device and Random helpers against fixed tables of input and expected output.
 * Both are called through static functions, so an override, a record or a seed outlives the call
 * that set it. Tests that depend on such state therefore set it first, and those that override
 * something in Device or switch on recording undo that before they end. The language tests go
 * further and change the process's own environment, except where a lookup function is passed in
 * instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/Random.h"

using namespace engine;

namespace {

// The view carries its own length, so a zero byte inside a std::string survives the conversion.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, RoundTripsKnownValues) {
  // The lengths cover each remainder modulo three: one byte left over gives two characters and
  // "==", two give three and "=". For "f" (0x66) the bits split into 011001 and 100000, which are
  // Z and g. The last case needs its explicit length of 4, because a string built from the bare
  // literal would stop at the zero byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00?", 4), "//4APw=="},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Device::Base64Encode(Bytes(plain)), encoded) << encoded;
    const auto decoded = Device::Base64Decode(encoded);
    // An empty result is also a success for the empty string, so the test is whether a value is
    // present, not whether it has bytes.
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, Bytes(plain)) << encoded;
  }
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  // Together these sizes cover both endings: 255 is 3 * 85 and needs no padding, while 256 leaves
  // one byte over.
  for (std::size_t n : {255u, 256u}) {
    const std::vector<uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(Device::Base64Decode(Device::Base64Encode(part)), part);
  }
}

TEST(Base64, RejectsBadInput) {
  // Decoding is strict: the length must be a multiple of four, and padding may stand only at the
  // very end. "Zg==Zg==" fails although each half is valid alone. Whitespace and the URL-safe
  // characters - and _ are refused too.
  for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zg=a", "Zm=v", "Zg==Zg==", "Zm9v YmFy", "Zm9v\n",
                          "Zm9-", "Zm9_", "@@@@", "Zm9vYmFy="}) {
    EXPECT_FALSE(Device::Base64Decode(bad)) << bad;
  }
}

TEST(Device, ReachabilityOverride) {
  Device::OverrideReachability(false);
  EXPECT_FALSE(Device::ConnectedToInternet());
  Device::OverrideReachability(true);
  EXPECT_TRUE(Device::ConnectedToInternet());
  // An empty optional removes the override, so the next call asks the machine again.
  Device::OverrideReachability(std::nullopt);
  (void)Device::ConnectedToInternet();  // the real test must not fail whatever the machine has
}

TEST(Device, SystemLanguageFromTheLocale) {
  const char* saved = std::getenv("LANG");
  // Copied because setenv and unsetenv may invalidate the pointer from getenv; afterwards the
  // pointer serves only to tell whether LANG was set.
  const std::string savedLang = saved ? saved : "";
  // These variables could outrank LANG, so they go first and leave LANG alone to decide the cases
  // below.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANGUAGE");
  unsetenv("SDL_PREFERRED_LOCALES");
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"th_TH.UTF-8", "th"}, {"ar_EG", "ar"}, {"pt_BR.UTF-8", "pt"}, {"C", "en"}, {"POSIX", "en"}, {"", "en"},
  };
  for (const auto& [lang, code] : cases) {
    setenv("LANG", lang, 1);
    EXPECT_EQ(Device::SystemLanguage(), code) << lang;
  }
  unsetenv("LANG");
  EXPECT_EQ(Device::SystemLanguage(), "en");

  Device::OverrideSystemLanguage("ko");
  EXPECT_EQ(Device::SystemLanguage(), "ko");
  Device::OverrideSystemLanguage(std::nullopt);
  EXPECT_EQ(Device::SystemLanguage(), "en");
  // No else is needed: LANG was already unset above, which is the state to return to if it was
  // missing at the start.
  if (saved) setenv("LANG", savedLang.c_str(), 1);
}

TEST(Device, LanguageCodeTakesNamesAndTagsInAnyCase) {
  // Most tags reduce to their language, but Chinese splits by script, and script outranks region:
  // "zh-hant-cn" gives zh-TW although "ZH-cn" gives zh-CN. Malformed values yield nothing even
  // when they begin with a known code, as with an empty subtag, a stray character or the nine
  // letters of "abcdefghi".
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"th", "th"},           {"TH", "th"},         {"Thai", "th"},       {"thai", "th"},
      {"ar", "ar"},           {"ar-EG", "ar"},      {"pt-BR", "pt"},      {"pt_br", "pt"},
      {"en-Latn-US", "en"},   {"zh", "zh"},         {"zh-Hant", "zh-TW"}, {"zh-hant-cn", "zh-TW"},
      {"zh-TW", "zh-TW"},     {"zh-HK", "zh-TW"},   {"zh-Hans", "zh-CN"}, {"ZH-cn", "zh-CN"},
      {"zh-SG", "zh-CN"},     {"ChineseTraditional", "zh-TW"},            {"unknown", "unknown"},
      {"Unknown", "unknown"}, {"xx", std::nullopt}, {"bs", std::nullopt}, {"", std::nullopt},
      {"t", std::nullopt},    {"pt-", std::nullopt}, {"pt--BR", std::nullopt}, {"pt-BR!", std::nullopt},
      {"pt-abcdefghi", std::nullopt}, {"Thai ", std::nullopt}, {"p1", std::nullopt},
  };
  for (const auto& [value, code] : cases) EXPECT_EQ(Device::LanguageCode(value), code) << value;
  // Every name and code of the table comes back to its own code, and its name to itself.
  for (const Device::Language& l : Device::Languages()) {
    // Two entries sharing a name or a code but not both would fail here, since a lookup can return
    // only one of them.
    EXPECT_EQ(Device::LanguageCode(l.name), std::string(l.code)) << l.name;
    EXPECT_EQ(Device::LanguageCode(l.code), std::string(l.code)) << l.code;
    EXPECT_EQ(Device::LanguageName(l.code), l.name) << l.code;
  }
}

TEST(Device, RecordOnlyRecordsWithoutSideEffects) {
  // The counts below are exact, so records left by earlier calls must go first.
  Device::ClearRecords();
  Device::SetRecordOnly(true);
  Device::Vibrate();
  Device::Vibrate();
  EXPECT_TRUE(Device::OpenURL("mailto:someone@example.com?subject=Hi%20there"));
  EXPECT_TRUE(Device::OpenURL("https://example.com/app"));
  EXPECT_TRUE(Device::Share("My best: 1200", "/data/share.jpg"));

  EXPECT_EQ(Device::VibrationCount(), 2);
  EXPECT_EQ(Device::Opened(),
            (std::vector<std::string>{"mailto:someone@example.com?subject=Hi%20there", "https://example.com/app"}));
  ASSERT_EQ(Device::Shared().size(), 1u);
  EXPECT_EQ(Device::Shared()[0].text, "My best: 1200");
  EXPECT_EQ(Device::Shared()[0].file, "/data/share.jpg");

  Device::ClearRecords();
  EXPECT_EQ(Device::VibrationCount(), 0);
  EXPECT_TRUE(Device::Opened().empty());
  EXPECT_TRUE(Device::Shared().empty());
  Device::SetRecordOnly(false);
}

TEST(Device, PersistentDataPathIsCreatedWithoutTrailingSlash) {
  const auto root = std::filesystem::temp_directory_path() / ("stackwell-device-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  // Neither "a" nor "b" exists yet, so the call has to create the whole chain of folders.
  ASSERT_TRUE(Device::SetPersistentDataPath((root / "a" / "b").string() + "/"));
  EXPECT_EQ(Device::PersistentDataPath(), (root / "a" / "b").string());
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b"));

  // A path through a file cannot be made.
  std::FILE* f = std::fopen((root / "file").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(Device::SetPersistentDataPath((root / "file" / "sub").string()));
  std::filesystem::remove_all(root);
}

// The numbers themselves are fixed, not only their repetition: a game recorded in the browser
// build (libc++) must replay move for move on a native build (libstdc++).
TEST(Random, ASeedGivesTheSameNumbersWithAnyStandardLibrary) {
  Random::Seed(42);
  std::vector<int> kinds;
  for (int i = 0; i < 12; ++i) kinds.push_back(Random::Range(0, 7));
  EXPECT_EQ(kinds, (std::vector<int>{6, 3, 5, 4, 6, 6, 4, 0, 4, 3, 1, 0}));
  // This value depends on its place in the sequence, directly after twelve Range draws; adding or
  // removing a draw above changes it.
  EXPECT_FLOAT_EQ(Random::Value(), 0.47210562f);
  Random::Seed(7);
  EXPECT_EQ(Random::Range(-5, 1000000), 14710);
  // The span here is 4294967295, too large for an int, so this pins the result where a plain int
  // subtraction would overflow.
  EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), -314955593);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
  Random::Seed(1234);
  std::vector<int> first;
  for (int i = 0; i < 500; ++i) first.push_back(Random::Range(0, 7));
  const float value = Random::Value();
  Random::Seed(1234);
  std::vector<int> again;
  for (int i = 0; i < 500; ++i) again.push_back(Random::Range(0, 7));
  EXPECT_EQ(first, again);
  // Exact float equality is intended: the same seed and the same number of draws must give the
  // same value.
  EXPECT_EQ(Random::Value(), value);
  // The upper bound is exclusive: 7 must not appear, while each of 0 to 6 must turn up within the
  // 500 draws.
  EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));

  for (int i = 0; i < 1000; ++i) {
    const int r = Random::Range(1, 100);
    ASSERT_GE(r, 1);
    ASSERT_LT(r, 100);
    const float v = Random::Value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    const int wide = Random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(wide, INT_MAX);
  }
  // An empty or reversed range returns its lower bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  EXPECT_EQ(Random::Range(-3, -2), -3);
}

}  // namespace

namespace {

// The locale variables in gettext's order: LC_ALL over LC_MESSAGES over LANG; LANGUAGE's list
// first under any locale but C.
TEST(Device, LocaleVariablesInTheUsualOrder) {
  // A null pointer means the variable is unset, an empty string that it is set to nothing. An
  // empty LC_ALL does not decide: the second case falls through to LC_MESSAGES and gives "th".
  struct Case {
    const char *lcAll, *lcMessages, *lang, *language;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"ja_JP.UTF-8", nullptr, "en_US.UTF-8", nullptr, "ja"},
      {"", "th_TH.UTF-8", "en_US", nullptr, "th"},
      {nullptr, nullptr, "ru_RU.UTF-8", nullptr, "ru"},
      {"ko_KR.UTF-8", "th_TH", "en_US", nullptr, "ko"},
      {nullptr, nullptr, "en_US.UTF-8", "fr_FR:de", "fr"},
      {nullptr, nullptr, "en_US.UTF-8", "xx:pt_BR:fr", "pt"},  // the first language known
      {"de_DE.UTF-8", nullptr, nullptr, "vi", "vi"},
      {nullptr, nullptr, "C", "fr", "en"},  // under C, LANGUAGE is not heeded
      {"POSIX", nullptr, "ja_JP", nullptr, "en"},
      {"C.UTF-8", nullptr, "ja_JP", nullptr, "en"},
      {nullptr, nullptr, nullptr, "fr", std::nullopt},  // no locale at all: the system decides
      {nullptr, nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    // Takes the place of getenv, so the table can be tried without touching the process's
    // environment.
    auto variable = [&](const char* name) -> const char* {
      const std::string_view n(name);
      return n == "LC_ALL" ? c.lcAll : n == "LC_MESSAGES" ? c.lcMessages : n == "LANG" ? c.lang : n == "LANGUAGE" ? c.language : nullptr;
    };
    EXPECT_EQ(Device::LocaleVariablesLanguage(variable), c.code)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-")
        << " " << (c.language ? c.language : "-");
  }
  // And the real environment: LC_ALL decides over LANG.
  const char* saved = std::getenv("LANG");
  const std::string savedLang = saved ? saved : "";
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  setenv("LANG", "en_US", 1);
  EXPECT_EQ(Device::SystemLanguage(), "ja");
  unsetenv("LC_ALL");
  // LANG still holds the test's value here, so if it was missing at the start it must be unset
  // explicitly.
  if (saved) setenv("LANG", savedLang.c_str(), 1);
  else unsetenv("LANG");
}

}  // namespace
