/*
 * Derives a day's challenge seed from a secret and the day's UTC date, and compares the options
 * that affect play.
 */
#include "server/Challenge.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "server/Secrets.h"

std::string ChallengeDayName(int64_t dayStart) {
  const std::time_t t = static_cast<std::time_t>(dayStart);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

uint64_t ChallengeSeed(const std::string& secret, int64_t dayStart) {
  const std::string mac = HmacSha256(secret, ChallengeDayName(dayStart));
  uint64_t seed = 0;
  // Goes from byte 7 down to byte 0, so the first byte ends up lowest: 01 02 followed by six zero
  // bytes gives 0x0201.
  for (int i = 7; i >= 0; --i) seed = (seed << 8) | static_cast<unsigned char>(mac[static_cast<std::size_t>(i)]);
  return seed;
}

bool SameChallengeSettings(const ReplaySettings& a, const ReplaySettings& b) {
  // The flags are compared as yes or no, so 1 and 2 count as equal.
  return a.level == b.level && a.levelSpeed == b.levelSpeed && (a.autoLevelUp != 0) == (b.autoLevelUp != 0) &&
         (a.quickDown != 0) == (b.quickDown != 0);
}
