/*
 * Covers the key bindings from text to play: names become scancodes, lists of names are parsed and
 * written back, and the defaults are checked for clashes. The fixture tests then change the
 * bindings in use and press keys in a running game, which shows that input goes through that
 * shared table.
 */
#include "content/KeyBindings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/InputEvent.h"
#include "support/GameFixture.h"

namespace {

namespace key = engine::Key;
using K = KeyBindings;

TEST(KeyBindingsTest, KeysAreNamedAsSdlNamesThem) {
  // SDL_GetScancodeName's spellings and numbers, in any letter case.
  const std::pair<const char*, int> names[] = {
      {"Left", key::Left},   {"space", key::Space}, {"X", key::X},      {"x", key::X},
      {"Return", key::Return}, {"Enter", key::Return}, {"Escape", key::Escape}, {"Esc", key::Escape},
      {"F11", key::F11},     {"1", key::Num1},     {"0", key::Num0},   {"Keypad 4", 92},
      {"keypad enter", 88},  {"Left Shift", 225},  {"Right Alt", key::RightAlt}, {",", 54},
      {"Comma", 54},         {"-", 45},            {"PageDown", 78},   {"Backspace", key::Backspace},
  };
  for (auto [name, code] : names) EXPECT_EQ(K::KeyByName(name), code) << name;
  // Names must match whole: no prefix, no bare modifier without its side, and no doubled space
  // inside a name.
  for (const char* unknown : {"", "Lefty", "Keypad", "F25", "Shift", "Left  Shift"})
    EXPECT_FALSE(K::KeyByName(unknown).has_value()) << unknown;

  std::vector<int> keys;
  std::string why;
  // Blanks around names are dropped and the second "space" adds nothing, so four entries give
  // three keys. The comma key has to be spelled out because the character itself separates
  // entries.
  ASSERT_TRUE(K::ParseKeys(" Space ,x, Comma, space", keys, why)) << why;
  EXPECT_EQ(keys, (std::vector<int>{key::Space, key::X, 54}));
  EXPECT_EQ(K::Describe(keys), "Space, X, Comma");  // read back as written, the comma key by name
  ASSERT_TRUE(K::ParseKeys(K::Describe(keys), keys, why));
  EXPECT_EQ(keys, (std::vector<int>{key::Space, key::X, 54}));
  // "None" parses successfully and empties the vector, which still held three keys from the call
  // before.
  ASSERT_TRUE(K::ParseKeys("None", keys, why));
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(K::Describe(keys), "none");
}

TEST(KeyBindingsTest, TheDefaultsGiveEachKeyOneButtonAndLeaveTheReservedKeysAlone) {
  const KeyBindings& d = K::Defaults();
  std::set<int> seen;
  for (int b = 0; b < K::kButtonCount; ++b) {
    auto button = static_cast<K::Button>(b);
    EXPECT_EQ(K::ButtonByName(K::ButtonName(button)), button);
    for (int k : d.Keys(button)) {
      // insert reports false in second when the key is already in the set, which here means that
      // two buttons share it.
      EXPECT_TRUE(seen.insert(k).second) << K::KeyName(k) << " presses two buttons";
      EXPECT_FALSE(K::KeyName(k).empty());
      // Holds in both directions: Back's default keys are reserved, and no other button's default
      // is.
      EXPECT_EQ(K::IsReserved(k), button == K::Back) << K::KeyName(k);
    }
  }
  EXPECT_EQ(d.Keys(K::Rotate), (std::vector<int>{key::Space, key::X}));
  EXPECT_EQ(d.Keys(K::Back), std::vector<int>{key::Escape});
}

// The keyboard plays through the bindings in use, not a table of its own.
class KeyboardPlay : public GameFixture {
 protected:
  // Current() outlives the test, so a changed binding would leak into later tests in the process
  // if it were not put back.
  ~KeyboardPlay() override { K::Current() = K::Defaults(); }
};

TEST_F(KeyboardPlay, ABoundKeyPressesItsButtonAndAnUnboundOneNothing) {
  StartToReady();
  bool sound = gm().IsSound();
  Key(key::M);
  ASSERT_NE(gm().IsSound(), sound) << "M is the default sound key";
  Key(key::M);
  ASSERT_EQ(gm().IsSound(), sound);

  // Set replaces the button's whole list, so M stops working as soon as K is bound.
  K::Current().Set(K::Sound, {key::K});
  Key(key::M);
  EXPECT_EQ(gm().IsSound(), sound);
  Key(key::K);
  EXPECT_NE(gm().IsSound(), sound);
}

TEST_F(KeyboardPlay, AKeyBoundToBackDoesWhatEscapeDoes) {
  StartToReady();
  K::Current().Set(K::Back, {key::Escape, key::Backspace});
  Key(key::Backspace);
  Step(1);  // it stands in for Escape on the next frame
  EXPECT_TRUE(gui().exitGame && gui().exitGame->activeSelf());
}

}  // namespace
