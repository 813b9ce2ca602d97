#include "server/Challenge.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "server/Secrets.h"

namespace {

std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// HMAC (RFC 2104) over the server's SHA-256.
std::string HmacSha256(std::string key, const std::string& message) {
  constexpr std::size_t kBlock = 64;
  if (key.size() > kBlock) key = Unhex(Sha256Hex(key));
  key.resize(kBlock, '\0');
  std::string inner(kBlock, '\0'), outer(kBlock, '\0');
  for (std::size_t i = 0; i < kBlock; ++i) {
    inner[i] = static_cast<char>(key[i] ^ 0x36);
    outer[i] = static_cast<char>(key[i] ^ 0x5c);
  }
  return Unhex(Sha256Hex(outer + Unhex(Sha256Hex(inner + message))));
}

}  // namespace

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
  for (int i = 7; i >= 0; --i) seed = (seed << 8) | static_cast<unsigned char>(mac[static_cast<std::size_t>(i)]);
  return seed;
}

bool SameChallengeSettings(const ReplaySettings& a, const ReplaySettings& b) {
  return a.level == b.level && a.levelSpeed == b.levelSpeed && (a.autoLevelUp != 0) == (b.autoLevelUp != 0) &&
         (a.quickDown != 0) == (b.quickDown != 0);
}
