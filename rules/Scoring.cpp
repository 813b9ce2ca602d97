/*
 * Looks up the fall speed and the make-up of pre-filled rows by level or draw.
 */
#include "rules/Scoring.h"

namespace rules {

float SecondsPerRow(int speedLevel) {
  constexpr std::array<float, kMaxSpeedLevel> kTable = {
      1.0f,  0.8f,  0.5f,  0.4f,  0.35f, 0.3f,  0.25f, 0.2f,  0.18f, 0.16f,
      0.14f, 0.12f, 0.1f,  0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f,
  };
  return kTable[static_cast<std::size_t>(ClampSpeedLevel(speedLevel) - 1)];
}

int PrefilledRows(int level) {
  if (level <= 0) return 0;
  if (level <= 10) return level;
  if (level >= 19) return 15;
  // Halving rounds down: levels 11 and 12 give 11 rows, 13 gives 12, 18 gives 14.
  return 11 + (level - 11) / 2;
}

int HolesForDraw(int r) {
  // Of the draws 1..99, 14 give one hole, 5 two, 30 three, 40 four and 10 five.
  if (r <= 14) return 1;
  if (r <= 19) return 2;
  if (r <= 49) return 3;
  if (r <= 89) return 4;
  return 5;
}

}  // namespace rules
