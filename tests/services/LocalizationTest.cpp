/*
 * Checks the game's texts from the table file to the drawn label: parsing, search by id, the
 * column read for a language id, and the start that chooses a language and loads the table. Lookup
 * tests hand records straight to a table, while loading tests register text as a resource and let
 * DataManager or ConfigManager read it. The preferences, the scheduler and ConfigManager's static
 * table outlive a scene, so the fixture resets them around each test. LocalizationManager answers
 * from that static table and the stored language, so both must be set before a text is expected
 * from it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/Localization.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "screen/LocalizationUILabel.h"
#include "services/ConfigManager.h"
#include "services/DataManager.h"
#include "services/LocalizationIndexes.h"
#include "services/LocalizationManager.h"
#include "services/LocalizationTable.h"
#include "session/StoreKeys.h"

namespace {

// Fills only the US and VN columns, so a read of another valid language gives an empty text.
LocalizationTableRecord Rec(std::string id, std::string us, std::string vn = "") {
  LocalizationTableRecord r;
  r.id = std::move(id);
  r.US = std::move(us);
  r.VN = std::move(vn);
  return r;
}

// Goes round Parse, so nothing checks the order here: callers must list the records sorted by id,
// or the binary search can miss them.
std::shared_ptr<LocalizationTable> Table(std::vector<LocalizationTableRecord> records) {
  auto t = std::make_shared<LocalizationTable>();
  t->primaryKeyName = "id";
  t->records = std::move(records);
  return t;
}

const char* kHeader =
    "primaryKeyName\tid\n"
    "id\tUS\tID\tBR\tES\tTH\tFR\tRU\tVN\tAR\tCN\tPT\tRO\tAF\tSR\tJP\tKO\n";

// A table row whose every text is `text`.
std::string Row(const std::string& id, const std::string& text) {
  // The id and sixteen texts make the 17 fields that the parser expects.
  std::string row = id;
  for (int i = 0; i < kLocaleCount; ++i) row += "\t" + text;
  return row + "\n";
}

// Reads the store directly, so a test sees what was saved. -1 means that nothing was.
int StoredLanguage() { return engine::Prefs::Current().GetInt(store_keys::LanguageId.name, -1); }

// An in-memory store, a fresh scene and no table; stepping runs the real frame loop.
class Localization : public ::testing::Test {
 protected:
  Localization() {
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    engine::Prefs::Current().Open(":memory:");
    // The table is static and would otherwise carry over from an earlier test.
    ConfigManager::localizationTable.reset();
    NewScene();
  }
  ~Localization() override {
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    engine::Resources::Clear();
    engine::Device::OverrideSystemLanguage(std::nullopt);
    ConfigManager::localizationTable.reset();
    engine::Prefs::Current().Close();
  }
  // A new run of the game on the same store.
  void NewScene() {
    // Everything old goes before anything new is made, the driver first, since each is built on a
    // reference to the next. Assigning alone would construct the new scene while the old one still
    // stood. The preferences are not touched, which is what makes this a later run on the same
    // store.
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    driver = std::make_unique<engine::HeadlessDriver>(*loop);
  }
  // A run whose start scene holds DataManager, with the device set to `language`.
  void StartWithDevice(const std::string& language) {
    NewScene();
    // Set before DataManager exists, so its start cannot read the language of the machine the test
    // runs on.
    engine::Device::OverrideSystemLanguage(language);
    scene->CreateObject("DataManager")->AddComponent<DataManager>();
    driver->Step(1);
  }

  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  std::unique_ptr<engine::HeadlessDriver> driver;
};

TEST_F(Localization, EachLanguageIdReadsItsOwnColumnAndOthersReadUS) {
  LocalizationTableRecord named;
  named.id = "NAMES";
  // Each column holds its own name, so a lookup that lands in the wrong column shows which one it
  // read.
  for (const auto& [name, member] : LocalizationTableRecord::kMembers)
    if (name != "id") named.*member = std::string(name);
  LocalizationTableRecord gappy = Rec("GAPPY", "Hi");  // BR left empty
  // GAPPY goes before NAMES because the search needs sorted ids.
  auto table = Table({gappy, named});

  for (int i = 0; i < kLocaleCount; ++i)
    EXPECT_EQ(table->GetString("NAMES", static_cast<Locale>(i)), kLocaleNames[static_cast<size_t>(i)]) << i;
  // The valid ids are 0 to 15, so 16 is the first one past the end.
  for (int outside : {-1, 16, 99}) EXPECT_EQ(table->GetString("NAMES", static_cast<Locale>(outside)), "US") << outside;
  // An empty column is not filled from another language.
  EXPECT_EQ(table->GetString("GAPPY", Locale::BR), "");
  EXPECT_EQ(table->GetString("GAPPY", Locale::US), "Hi");
}

TEST_F(Localization, AnIdNotInTheTableIsEmptyInEveryLanguage) {
  auto table = Table({Rec("B_LABEL", "b", "vb"), Rec("D_LABEL", "d", "vd")});
  // The ids fall before, between and after the two keys, and the languages run one past each end
  // of the valid range. The fallback to US must not turn a missing id into some other record's
  // text.
  for (const char* id : {"A_LABEL", "C_LABEL", "E_LABEL", ""})
    for (int language = -1; language <= 16; ++language)
      EXPECT_EQ(table->GetString(id, static_cast<Locale>(language)), "") << id << " " << language;
}

TEST_F(Localization, SearchingOneRecordOrNone) {
  auto one = Table({Rec("M", "m")});
  ASSERT_NE(one->GetRecord("M"), nullptr);
  EXPECT_EQ(one->GetRecord("M")->US, "m");
  // A hit gives the position. A miss gives the complement of the place where the id would be
  // inserted, so it is negative even for place 0: ~0 is -1 and ~1 is -2.
  EXPECT_EQ(one->BinarySearch(0, 1, "M").position, 0);
  EXPECT_EQ(one->BinarySearch(0, 1, "A").position, ~0);  // would go before it
  EXPECT_EQ(one->BinarySearch(0, 1, "Z").position, ~1);  // would go after it
  EXPECT_EQ(one->GetRecord("Z"), nullptr);

  auto none = Table({});
  // An empty range is a valid search and not an error. The -1 is ~0 again: the id would go in at
  // place 0.
  TableSearchResult r = none->BinarySearch(0, 0, "M");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.position, -1);
  EXPECT_EQ(none->GetRecord("M"), nullptr);
  EXPECT_FALSE(none->GetRecords("M").has_value());
}

TEST_F(Localization, SearchArgumentErrorsComeBackAsResults) {
  auto table = Table({Rec("A", "a"), Rec("B", "b"), Rec("C", "c")});
  struct Case {
    int index, length;
    SortedTableError error;
    const char* param;
    const char* message;
  };
  // With three records, 2 and 2 would end at 4, past the end, and 4 and 0 starts past it. 3 and 0
  // is allowed: an empty range right at the end finds nothing but is no error.
  for (Case c : {Case{-1, 1, SortedTableError::IndexOutOfRange, "index", "index is less than the lower bound of array."},
                 Case{0, -1, SortedTableError::LengthOutOfRange, "length", "Value has to be >= 0."},
                 Case{2, 2, SortedTableError::InvalidRange, "", "index and length do not specify a valid range in array."},
                 Case{4, 0, SortedTableError::InvalidRange, "", "index and length do not specify a valid range in array."},
                 Case{3, 0, SortedTableError::None, "", ""}, Case{1, 2, SortedTableError::None, "", ""}}) {
    SCOPED_TRACE(std::to_string(c.index) + "," + std::to_string(c.length));
    TableSearchResult r = table->BinarySearch(c.index, c.length, "B");
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.paramName(), c.param);
    EXPECT_EQ(r.message(), c.message);
  }
  // The range is honoured: "A" lies outside [1, 3).
  EXPECT_EQ(table->BinarySearch(1, 2, "A").position, ~1);

  // The key accessor is resolved once, on the first search, and kept.
  table->primaryKeyName = "name";
  // Had the new name been looked up, this would fail as it does for the unkeyed table below.
  EXPECT_EQ(table->GetString("B", Locale::US), "b");

  // A key name the record does not have fails the first comparison, and lookups say none.
  auto unkeyed = Table({Rec("A", "a"), Rec("B", "b")});
  // Changed before the first search, so this is the name that the search tries to resolve.
  unkeyed->primaryKeyName = "name";
  engine::LogCapture log;
  TableSearchResult r = unkeyed->BinarySearch(0, 2, "B");
  // BinarySearch hands the error to its caller, while GetRecord and GetString turn it into "not
  // found" and the reason goes to the log.
  EXPECT_EQ(r.error, SortedTableError::Comparing);
  EXPECT_EQ(r.message(), "Comparing threw an exception.");
  EXPECT_EQ(unkeyed->GetRecord("B"), nullptr);
  EXPECT_EQ(unkeyed->GetString("B", Locale::US), "");
  EXPECT_TRUE(log.Contains("Comparing threw an exception."));
  unkeyed->primaryKeyName = "id";  // resolved at the next search, since none was found
  EXPECT_EQ(unkeyed->GetString("B", Locale::US), "b");
}

TEST_F(Localization, GetRecordsWalksDownFromTheFirstMatchThenUp) {
  struct Case {
    int count;
    // Where the binary search lands among the equal ids; the order of the result depends on it.
    int firstMet;
    std::vector<std::string> order;  // the records' positions, in the order returned
  };
  // With nine records the search meets position 4 first; with eleven, position 5.
  for (const Case& c : {Case{9, 4, {"3", "4", "5"}}, Case{11, 5, {"4", "3", "5"}}}) {
    SCOPED_TRACE(c.count);
    std::vector<LocalizationTableRecord> records;
    for (int i = 0; i < c.count; ++i) {
      // Positions 3 to 5 share the id K0, with A ids below and Z ids above. The US text holds the
      // position, so the result can be read back as positions.
      const char* key = i < 3 ? "A" : (i <= 5 ? "K" : "Z");
      records.push_back(Rec(key + std::to_string(i < 3 || i > 5 ? i : 0), std::to_string(i)));
    }
    auto table = Table(records);
    // The search starts in the middle of the range: (0 + 8) / 2 is 4 for nine records and (0 + 10)
    // / 2 is 5 for eleven, and both hold K0.
    ASSERT_EQ(table->BinarySearch(0, c.count, "K0").position, c.firstMet);
    auto found = table->GetRecords("K0");
    ASSERT_TRUE(found.has_value());
    std::vector<std::string> order;
    for (const LocalizationTableRecord* r : *found) order.push_back(r->US);
    // The walk down starts just below the match, and the walk up starts at the match itself. From
    // 4 that gives 3, then 4 and 5; from 5 it gives 4 and 3, then 5. The result is therefore not
    // always in table order.
    EXPECT_EQ(order, c.order);
    // No match gives no list at all, not an empty one.
    EXPECT_FALSE(table->GetRecords("K1").has_value());
  }
}

TEST_F(Localization, TheManagerReadsTheChosenLanguageAndBreaksLines) {
  EXPECT_EQ(LocalizationManager::instance().GetString("LINES"), "");  // nothing loaded yet
  // In these literals the table holds a backslash followed by an n, as a table file does. The
  // manager turns that pair into a line break and leaves other backslashes alone, as in
  // "back\slash".
  ConfigManager::localizationTable = Table({Rec("LINES", "A\\nB", "x\\n\\ny\\n"), Rec("PLAIN", "back\\slash")});
  EXPECT_EQ(LocalizationManager::instance().GetString("LINES"), "A\nB");
  EXPECT_EQ(LocalizationManager::instance().GetString("PLAIN"), "back\\slash");
  // Id 7 is the VN column. Until here no language was stored, and the unset -1 read US.
  DataManager::instance()->languageID(7);
  EXPECT_EQ(StoredLanguage(), 7);
  EXPECT_EQ(LocalizationManager::instance().GetString("LINES"), "x\n\ny\n");
  // An id without a column can be set, and texts then come from US.
  DataManager::instance()->languageID(99);
  EXPECT_EQ(LocalizationManager::instance().GetString("LINES"), "A\nB");
  EXPECT_EQ(LocalizationManager::instance().GetString("MISSING"), "");
}

TEST_F(Localization, DeviceLanguagesMapToTheirColumns) {
  // Region endings and letter case make no difference. Both "pt" and "pt-PT" go to 2, the BR
  // column, and not to the PT column at 10. "sh", "hr" and "bs" share 13 with "sr", and a code
  // without a column goes to 0, US.
  const std::map<std::string, int> cases = {
      {"af", 12}, {"ar", 8},  {"zh", 9},     {"zh-TW", 9}, {"zh_CN", 9}, {"fr", 5},  {"id", 1},
      {"in", 1},  {"ja", 14}, {"ko", 15},    {"pt", 2},    {"pt-PT", 2}, {"ro", 11}, {"ru", 6},
      {"sh", 13}, {"sr", 13}, {"hr", 13},    {"bs", 13},   {"es", 3},    {"th", 4},  {"vi", 7},
      {"en", 0},  {"de", 0},  {"unknown", 0}, {"", 0},     {"PT", 2},
  };
  for (const auto& [code, id] : cases) EXPECT_EQ(DataManager::LanguageIdFor(code), id) << code;
}

TEST_F(Localization, TheFirstStartChoosesTheLanguageAndLaterStartsKeepIt) {
  EXPECT_EQ(DataManager::instance()->languageID(), -1);  // not chosen yet
  StartWithDevice("pt");
  EXPECT_EQ(StoredLanguage(), 2);
  StartWithDevice("de");  // the device changed; the choice stays
  EXPECT_EQ(StoredLanguage(), 2);

  // Without the stored key the next start counts as a first one and asks the device again.
  engine::Prefs::Current().DeleteKey(store_keys::LanguageId.name);
  StartWithDevice("de");
  EXPECT_EQ(StoredLanguage(), 0);
  engine::Prefs::Current().DeleteKey(store_keys::LanguageId.name);
  StartWithDevice("ar");
  EXPECT_EQ(StoredLanguage(), 8);
}

TEST_F(Localization, DataManagerStartLoadsTheTableOnTheConfigManager) {
  // Registered before the start, because the table is read during it.
  engine::Resources::RegisterText(ConfigManager::kLocalizationTablePath, std::string(kHeader) + Row("HELLO", "hi"));
  StartWithDevice("en");
  ASSERT_TRUE(ConfigManager::localizationTable);
  EXPECT_EQ(LocalizationManager::instance().GetString("HELLO"), "hi");
}

TEST_F(Localization, TheLoadingRoutineRunsItsCallbackOnceTheTableIsThere) {
  auto* config = scene->CreateObject("ConfigManager")->AddComponent<ConfigManager>();
  engine::Resources::RegisterText(ConfigManager::kLocalizationTablePath, std::string(kHeader) + Row("HELLO", "hi"));
  int calls = 0;
  config->Init([&] { ++calls; });
  // The first step runs inside the call: loaded and called back at once, over a frame later.
  EXPECT_TRUE(ConfigManager::localizationTable);
  EXPECT_EQ(calls, 1);
  // The routine is still scheduled although its work is done. It ends in the next frame and must
  // not call back a second time.
  EXPECT_EQ(engine::Scheduler::Get().Count(config), 1u);
  driver->Step(1);
  EXPECT_EQ(engine::Scheduler::Get().Count(config), 0u);
  EXPECT_EQ(calls, 1);
}

TEST_F(Localization, WithoutTheAssetTheRoutineWaitsForeverAndNeverReadsItAgain) {
  auto* config = scene->CreateObject("ConfigManager")->AddComponent<ConfigManager>();
  engine::LogCapture log;
  int calls = 0;
  // A missing asset is logged but does not end the routine, and the callback is held back as long
  // as there is no table.
  config->Init([&] { ++calls; });
  EXPECT_FALSE(ConfigManager::localizationTable);
  EXPECT_TRUE(log.Contains("no asset"));
  // Registered too late: the routine loaded once and only tests for a table from now on.
  engine::Resources::RegisterText(ConfigManager::kLocalizationTablePath, std::string(kHeader) + Row("HELLO", "hi"));
  driver->Step(30);
  EXPECT_FALSE(ConfigManager::localizationTable);
  EXPECT_EQ(calls, 0);
  // Still scheduled after 30 frames: the wait has no time limit.
  EXPECT_EQ(engine::Scheduler::Get().Count(config), 1u);
  // A table that turns up some other way ends the wait.
  ConfigManager::localizationTable = Table({Rec("X", "x")});
  driver->Step(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(Localization, MalformedTableFilesAreRefusedWithTheirLine) {
  const std::string h = kHeader;
  struct Case {
    const char* what;
    std::string text;
    const char* error;
  };
  // Each error is only a part of the full message. Columns are counted from 1 with the id as the
  // first, so JP is column 16, and a row with one text too many has 18 fields.
  const std::vector<Case> cases = {
      {"unsorted", h + Row("B", "b") + Row("A", "a"), "line 4: \"A\" is out of order"},
      {"duplicate", h + Row("A", "a") + Row("A", "b"), "line 4: duplicate id \"A\" (also on line 3)"},
      // Byte order: '_' sorts after the letters, so OPTIONS_TITLE comes before OPTION_LABEL.
      {"culture order", h + Row("OPTION_LABEL", "a") + Row("OPTIONS_TITLE", "b"), "out of order"},
      {"short row", h + "A\tonly two\n", "line 3: 2 fields, expected 17"},
      {"long row", h + Row("A", "a").substr(0, Row("A", "a").size() - 1) + "\textra\n", "18 fields"},
      {"no key line", "id\tUS\n", "line 1: expected \"primaryKeyName<TAB>member\""},
      {"unknown key", "primaryKeyName\tname\n", "\"name\" is not a member"},
      {"no header", "primaryKeyName\tid\n", "no header line"},
      {"empty file", "", "no \"primaryKeyName\" line"},
      {"wrong header", "primaryKeyName\tid\nid\tUS\tID\tBR\tES\tTH\tFR\tRU\tVN\tAR\tCN\tPT\tRO\tAF\tSR\tKO\tJP\n",
       "header column 16 is \"KO\", expected \"JP\""},
      {"empty id", h + Row("", "a"), "the id is empty"},
      {"spaced id", h + Row("A B", "a"), "holds a space"},
      {"bad utf-8", h + Row("A", "\xC3\x28"), "line 3: not valid UTF-8"},
      {"overlong", h + Row("A", "\xC0\xAF"), "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // A refused file gives no table at all, not the rows that were good, and the reason comes back
    // in `error`.
    EXPECT_EQ(LocalizationTable::Parse(c.text, error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // Comments, blank lines and CRLF endings are fine; texts keep their backslashes.
  std::string error;
  // Mixes CRLF and plain line endings, and puts a comment and a blank line between the rows as
  // well as before the header.
  auto ok = LocalizationTable::Parse(
      "# notes\r\n\r\n" + h + "# between\n" + Row("A", "x\\ny") + "\n" + Row("B", "b"), error);
  ASSERT_NE(ok, nullptr) << error;
  EXPECT_EQ(ok->records.size(), 2u);
  // Parse keeps the backslash and the n as they stand; turning them into a line break is left to
  // LocalizationManager.
  EXPECT_EQ(ok->GetString("A", Locale::KO), "x\\ny");

  // Through the game: refused with a log line, every text empty, nothing breaks.
  engine::Resources::RegisterText(ConfigManager::kLocalizationTablePath, cases[0].text);
  engine::LogCapture log;
  auto* config = scene->CreateObject("ConfigManager")->AddComponent<ConfigManager>();
  // An empty callback is accepted here. With no table it is never reached.
  config->Init(nullptr);
  driver->Step(3);
  EXPECT_FALSE(ConfigManager::localizationTable);
  EXPECT_TRUE(log.Contains("is refused, line 4"));
  // The refused file does hold an "A" row, but none of it is used.
  EXPECT_EQ(LocalizationManager::instance().GetString("A"), "");
}

TEST_F(Localization, TheShippedTableLoadsAndHoldsEveryLabelInEveryLanguage) {
  // Must succeed first, since the result of LoadText is dereferenced below without a check.
  ASSERT_TRUE(RegisterLocalizationTable(AssetFolder()));
  std::string error;
  auto table = LocalizationTable::Parse(*engine::Resources::LoadText(ConfigManager::kLocalizationTablePath), error);
  ASSERT_NE(table, nullptr) << error;
  for (const char* id : {LocalizationIndexes::NEVER_LABEL, LocalizationIndexes::NO_LABEL,
                         LocalizationIndexes::RATE_CONTENT_LABEL, LocalizationIndexes::SHARE,
                         LocalizationIndexes::YES_LABEL})
    EXPECT_NE(table->GetRecord(id), nullptr) << id;
  // Ties each label in the scene to the table, so an id renamed on one side only fails here with
  // the label's path.
  for (const LocalizedLabel& label : LocalizedLabels())
    EXPECT_NE(table->GetRecord(label.id), nullptr) << label.path << " -> " << label.id;
  // An empty column is not filled from US, so a gap would leave the player with a blank text.
  for (const LocalizationTableRecord& r : table->records)
    for (int i = 0; i < kLocaleCount; ++i)
      EXPECT_FALSE(table->GetString(r.id, static_cast<Locale>(i)).empty()) << r.id << " " << kLocaleNames[size_t(i)];
  // The captions that were in English before keep their look.
  EXPECT_EQ(LocalizationUILabel::ToUpper(table->GetString("EXIT_GAME_LABEL", Locale::US)), "EXIT GAME?");
  EXPECT_EQ(table->GetString("OK_LABEL", Locale::US), "OK");
}

// What the player sees must have every glyph in the face the label picks for it: a missing one
// draws as a box.
TEST_F(Localization, EveryShippedTextHasAllItsGlyphsInTheFaceItIsDrawnWith) {
  ASSERT_TRUE(RegisterLocalizationTable(AssetFolder()));
  std::string error;
  auto table = LocalizationTable::Parse(*engine::Resources::LoadText(ConfigManager::kLocalizationTablePath), error);
  ASSERT_NE(table, nullptr) << error;
  engine::Graphics graphics;
  // Faces already loaded, by path, so that each is opened once and not for every character.
  std::map<std::string, engine::Font> fonts;
  for (const char* base : {"DejaVuSans-Bold", "DejaVuSans"}) {
    const std::string basePath = engine::Graphics::FindFont(base);
    ASSERT_FALSE(basePath.empty()) << base;
    for (const LocalizationTableRecord& r : table->records)
      for (int i = 0; i < kLocaleCount; ++i) {
        // Capitals are what the label draws, and a face may have a small letter but not its
        // capital.
        const std::string text = LocalizationUILabel::ToUpper(table->GetString(r.id, static_cast<Locale>(i)));
        // The house ads' texts are drawn run by run: each character in the face of its run.
        // The leaderboard panel's texts (LB_...) too.
        const bool perRun = r.id.rfind("TIP_", 0) == 0 || r.id.rfind("STRIP_", 0) == 0 || r.id.rfind("LB_", 0) == 0;
        // Other texts are drawn in a single face chosen for the whole text, so that face needs
        // every character in it.
        const std::string whole = LocalizationUILabel::FontFor(text, basePath);
        for (size_t at = 0; at < text.size();) {
          const size_t start = at;
          unsigned char c = static_cast<unsigned char>(text[at]);
          // Decodes one UTF-8 character. The lead byte tells how many bytes follow and gives the
          // top bits, and each following byte adds six more. For C3 A9, one byte follows: (3 << 6)
          // | 0x29 is 0xE9. Parse has already refused invalid UTF-8, so the lead byte can be
          // relied on for the length.
          const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
          char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
          for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[at + size_t(k)]) & 0x3Fu);
          at += size_t(extra) + 1;
          // A line break is never drawn, so no glyph is needed.
          if (cp == '\n') continue;
          const std::string* runFace = perRun ? LocalizationUILabel::RunFont(cp, basePath) : &whole;
          if (!runFace) continue;  // a space goes with any face
          const std::string& face = *runFace;
          auto it = fonts.find(face);
          if (it == fonts.end()) it = fonts.emplace(face, graphics.LoadFont(face, 24)).first;
          ASSERT_TRUE(it->second.Valid()) << face;
          EXPECT_TRUE(it->second.HasGlyph(cp))
              << r.id << " " << kLocaleNames[size_t(i)] << " \"" << text.substr(start, at - start) << "\" U+"
              << std::hex << static_cast<unsigned>(cp) << " in " << face;
        }
      }
  }
}

}  // namespace
