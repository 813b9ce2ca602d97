#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which physical keys press which on-screen button. A key is a position on the keyboard
// (engine::Key values, the same numbers as SDL scancodes) named by SDL's scancode names ("Left",
// "Space", "X"), so a binding stays in the same place whatever the keyboard layout.
class KeyBindings {
 public:
  // "back" is the phone's back key (what Escape does), not a scene object.
  enum Button : int { Left, Right, Down, Up, Rotate, Pause, Reset, Sound, Options, Share, Back, kButtonCount };
  static constexpr std::array<std::string_view, kButtonCount> kButtonNames = {
      "left", "right", "down", "up", "rotate", "pause", "reset", "sound", "options", "share", "back"};

  static std::optional<Button> ButtonByName(std::string_view name);
  static std::string_view ButtonName(Button button) { return kButtonNames[button]; }

  // A key by its SDL scancode name, in any letter case. Commas separate keys in a list, so the
  // comma key is also "Comma"; "Enter" and "Esc" are accepted too.
  static std::optional<int> KeyByName(std::string_view name);
  // SDL's name of the key, or "" when it is not a key that can be bound.
  static std::string_view KeyName(int key);

  // "Left, Space" or "none" (no key) to a list of keys; false with `why` set on an unknown name.
  // A key named twice is kept once.
  static bool ParseKeys(std::string_view text, std::vector<int>& keys, std::string& why);
  // The list as ParseKeys reads it back: "Space, X", or "none".
  static std::string Describe(const std::vector<int>& keys);

  // Escape always goes back and F11 always switches fullscreen: neither presses a button.
  static bool IsReserved(int key);

  static const KeyBindings& Defaults();
  // What the keyboard plays with: the defaults until the settings file says otherwise.
  static KeyBindings& Current();

  const std::vector<int>& Keys(Button button) const { return keys_[button]; }
  void Set(Button button, std::vector<int> keys) { keys_[button] = std::move(keys); }
  // The first button the key presses, if any.
  std::optional<Button> ButtonOf(int key) const;

  bool operator==(const KeyBindings&) const = default;

 private:
  std::array<std::vector<int>, kButtonCount> keys_;
};
