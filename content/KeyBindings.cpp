/*
 * Turns key names into key numbers and back through fixed tables, and holds the default and
 * current bindings. Text from outside goes through ParseKeys, which trims each item and looks it
 * up with KeyByName; Describe goes the other way through KeyName. Set stores the resulting lists
 * per button, and KeyboardControls reads them from Current on each update. Lookups are plain scans
 * in table or enum order, so the first match wins.
 */
#include "content/KeyBindings.h"

#include <algorithm>
#include <cctype>

#include "engine/InputEvent.h"
#include "engine/Quoted.h"

namespace {

struct NamedKey {
  int key;
  std::string_view name;
};

// SDL's scancode names (SDL_GetScancodeName) of the keys of a keyboard; content/ does not see
// SDL, and these names and numbers are fixed by SDL's API and the USB usage tables.
constexpr NamedKey kKeyNames[] = {
    {4, "A"}, {5, "B"}, {6, "C"}, {7, "D"}, {8, "E"}, {9, "F"}, {10, "G"}, {11, "H"}, {12, "I"},
    {13, "J"}, {14, "K"}, {15, "L"}, {16, "M"}, {17, "N"}, {18, "O"}, {19, "P"}, {20, "Q"},
    {21, "R"}, {22, "S"}, {23, "T"}, {24, "U"}, {25, "V"}, {26, "W"}, {27, "X"}, {28, "Y"},
    {29, "Z"}, {30, "1"}, {31, "2"}, {32, "3"}, {33, "4"}, {34, "5"}, {35, "6"}, {36, "7"},
    {37, "8"}, {38, "9"}, {39, "0"}, {40, "Return"}, {41, "Escape"}, {42, "Backspace"},
    {43, "Tab"}, {44, "Space"}, {45, "-"}, {46, "="}, {47, "["}, {48, "]"}, {49, "\\"},
    {50, "#"}, {51, ";"}, {52, "'"}, {53, "`"}, {54, ","}, {55, "."}, {56, "/"},
    {57, "CapsLock"}, {58, "F1"}, {59, "F2"}, {60, "F3"}, {61, "F4"}, {62, "F5"}, {63, "F6"},
    {64, "F7"}, {65, "F8"}, {66, "F9"}, {67, "F10"}, {68, "F11"}, {69, "F12"},
    {70, "PrintScreen"}, {71, "ScrollLock"}, {72, "Pause"}, {73, "Insert"}, {74, "Home"},
    {75, "PageUp"}, {76, "Delete"}, {77, "End"}, {78, "PageDown"}, {79, "Right"}, {80, "Left"},
    {81, "Down"}, {82, "Up"}, {83, "Numlock"}, {84, "Keypad /"}, {85, "Keypad *"},
    {86, "Keypad -"}, {87, "Keypad +"}, {88, "Keypad Enter"}, {89, "Keypad 1"}, {90, "Keypad 2"},
    {91, "Keypad 3"}, {92, "Keypad 4"}, {93, "Keypad 5"}, {94, "Keypad 6"}, {95, "Keypad 7"},
    {96, "Keypad 8"}, {97, "Keypad 9"}, {98, "Keypad 0"}, {99, "Keypad ."}, {103, "Keypad ="},
    {224, "Left Ctrl"}, {225, "Left Shift"}, {226, "Left Alt"}, {227, "Left GUI"},
    {228, "Right Ctrl"}, {229, "Right Shift"}, {230, "Right Alt"}, {231, "Right GUI"},
};

// Named because Describe must treat this key apart: its table name is the same character ParseKeys
// splits on.
constexpr int kCommaKey = 54;

// Read but never written: KeyName does not search this table, so a binding given as "Enter" is
// described as "Return".
constexpr NamedKey kAliases[] = {
    {kCommaKey, "Comma"}, {40, "Enter"}, {41, "Esc"},
};

// The size check comes first because std::equal reads as many characters from b as a has. The
// casts keep tolower defined for bytes above 127, which may be negative as plain char.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns a view into the caller's text, not a copy; text of blanks alone comes back empty.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

KeyBindings MakeDefaults() {
  using K = KeyBindings;
  namespace key = engine::Key;
  KeyBindings b;
  b.Set(K::Left, {key::Left});
  b.Set(K::Right, {key::Right});
  b.Set(K::Down, {key::Down});
  b.Set(K::Up, {key::Up});
  b.Set(K::Rotate, {key::Space, key::X});
  b.Set(K::Pause, {key::P, key::Return});
  b.Set(K::Reset, {key::R});
  b.Set(K::Sound, {key::M});
  b.Set(K::Options, {key::O});
  b.Set(K::Share, {});
  b.Set(K::Back, {key::Escape});
  return b;
}

}  // namespace

// The index is cast straight to the enum, so kButtonNames must stay in the order of Button.
std::optional<KeyBindings::Button> KeyBindings::ButtonByName(std::string_view name) {
  for (int i = 0; i < kButtonCount; ++i)
    if (SameName(kButtonNames[i], name)) return static_cast<Button>(i);
  return std::nullopt;
}

std::optional<int> KeyBindings::KeyByName(std::string_view name) {
  for (const NamedKey& k : kKeyNames)
    if (SameName(k.name, name)) return k.key;
  for (const NamedKey& k : kAliases)
    if (SameName(k.name, name)) return k.key;
  return std::nullopt;
}

std::string_view KeyBindings::KeyName(int key) {
  for (const NamedKey& k : kKeyNames)
    if (k.key == key) return k.name;
  return {};
}

// The list is cleared first and filled as names are read, so after a failure it holds the keys
// before the bad one: "Left, Foo" returns false with keys = {80}. Use the list only on true.
bool KeyBindings::ParseKeys(std::string_view text, std::vector<int>& keys, std::string& why) {
  keys.clear();
  text = Trim(text);
  // "none" counts only as the whole text; in "Left, none" it is looked up as a key and rejected.
  if (SameName(text, "none")) return true;
  if (text.empty()) {
    why = "no key named (write none for no key)";
    return false;
  }
  while (true) {
    size_t comma = text.find(',');
    std::string_view name = Trim(text.substr(0, comma));
    auto key = KeyByName(name);
    // A trailing comma ends here too: "Left," leaves an empty rest, which is read as one more,
    // empty name.
    if (!key) {
      why = name.empty() ? std::string("an empty key name between commas (the comma key is Comma)")
                         : "unknown key " + engine::Quoted(name, 40) + " (keys are SDL scancode names: Left, Space, X, F1, Keypad 4, Left Shift...)";
      return false;
    }
    // Compares numbers rather than names, so "Enter, Return" gives the single key 40.
    if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

std::string KeyBindings::Describe(const std::vector<int>& keys) {
  if (keys.empty()) return "none";
  std::string text;
  for (int key : keys) {
    if (!text.empty()) text += ", ";
    text += key == kCommaKey ? std::string_view("Comma") : KeyName(key);
  }
  return text;
}

bool KeyBindings::IsReserved(int key) { return key == engine::Key::Escape || key == engine::Key::F11; }

const KeyBindings& KeyBindings::Defaults() {
  static const KeyBindings defaults = MakeDefaults();
  return defaults;
}

// Starts as a copy, so changing the current bindings leaves Defaults intact for comparing or
// restoring.
KeyBindings& KeyBindings::Current() {
  static KeyBindings current = Defaults();
  return current;
}

// For a key bound to both Left and Rotate this reports Left, the earlier in the enum, whereas
// KeyboardControls walks every button's list and acts on both.
std::optional<KeyBindings::Button> KeyBindings::ButtonOf(int key) const {
  for (int i = 0; i < kButtonCount; ++i)
    if (std::find(keys_[i].begin(), keys_[i].end(), key) != keys_[i].end()) return static_cast<Button>(i);
  return std::nullopt;
}
