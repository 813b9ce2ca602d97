#pragma once

namespace engine {

// Physical key positions; the values are USB HID usage ids, the same numbers SDL uses.
namespace Key {
enum : int {
  Unknown = 0,
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,  // Z = 29
  Num1 = 30, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9, Num0,  // Num0 = 39
  Return = 40,
  Escape = 41,
  Backspace = 42,
  Tab = 43,
  Space = 44,
  F11 = 68,
  Right = 79,
  Left = 80,
  Down = 81,
  Up = 82,
  LeftAlt = 226,
  RightAlt = 230,
  AcBack = 270,  // the Android back key
};
}  // namespace Key

struct InputEvent {
  enum class Type {
    KeyDown, KeyUp,
    PointerDown, PointerMove, PointerUp,
    TextInput,
    Quit,
    Background, Foreground,
    FocusLost, FocusGained,
    Exposed,
    Resized,
  };
  Type type = Type::Exposed;
  int key = 0;          // Key::* for key events
  bool repeat = false;  // key auto-repeat
  float x = 0, y = 0;   // pointer position in render output pixels, top-left origin
  int pointerId = 0;    // 0 = mouse / first finger
  int width = 0, height = 0;  // Resized: new output size in pixels
  char text[32] = {};   // TextInput, utf8, zero-terminated
};

}  // namespace engine
