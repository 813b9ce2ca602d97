// The clock: hour and minutes in segment digits, the separator blinking once a real second.
#include <cmath>

#include "engine/Time.h"
#include "screen/GUIManager.h"
#include "screen/NumberScore.h"

namespace {
bool NearlyEqual(const engine::Color& a, const engine::Color& b) {
  // Colours pass through 8-bit channels; anything within half a step is the same colour.
  constexpr float tolerance = 0.5f / 255.f;
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
         std::fabs(a.b - b.b) <= tolerance && std::fabs(a.a - b.a) <= tolerance;
}
}  // namespace

engine::Routine GUIManager::Timer() {
  for (;;) {
    if (hour) hour->Score(engine::Time::Now().hour % 12);
    const int minutes = engine::Time::Now().minute;
    const char text[2] = {static_cast<char>('0' + (minutes / 10) % 10), static_cast<char>('0' + minutes % 10)};
    if (minute) minute->Text(std::string_view(text, 2));

    // Real time: the clock keeps going while the game is paused or the exit dialog is open.
    co_await engine::WaitForSecondsRealtime(1.0);

    if (dot) dot->color(NearlyEqual(dot->color(), NumberScore::LIT_COLOR) ? NumberScore::HIDE_COLOR
                                                                          : NumberScore::LIT_COLOR);
  }
}
