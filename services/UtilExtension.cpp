/*
 * Converts colours between float channels, bytes and hexadecimal text, and builds the address of a
 * video's preview image. Text is read digit by digit through HexDigit, and float channels become
 * bytes through ToByte.
 */
#include "services/UtilExtension.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace {
std::uint8_t ToByte(float channel) {
  // NaN would pass through clamp and has no integer value to round to; infinities also end as 0
  // here.
  if (!std::isfinite(channel)) return 0;
  // Half of full scale is 127.5, which lround takes away from zero to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.f, 1.f) * 255.f));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Color32 ToColor32(const engine::Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

engine::Color ToColor(const Color32& c) { return engine::FromRGBA8(c.r, c.g, c.b, c.a); }

std::string UtilExtension::ColorToHex(Color32 color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::uint8_t bytes[3] = {color.r, color.g, color.b};
  std::string out(6, '0');
  for (int i = 0; i < 3; ++i) {
    // The high four bits come first, so the byte 198 (0xC6) is written "C6".
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

engine::Color UtilExtension::HexToColor(std::string_view hex) {
  std::uint8_t bytes[3] = {0, 0, 0};
  bool ok = hex.size() >= 6;
  // Runs only when six characters are present and stops at the first bad pair, so no index passes
  // 5.
  for (int i = 0; ok && i < 3; ++i) {
    int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    // "66" gives 6 * 16 + 6 = 102.
    if (ok) bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  if (!ok) {
    // Never read past the text; a damaged colour shows as black rather than as garbage.
    engine::Log::Error("Not a colour: \"" + std::string(hex.substr(0, 16)) + "\" (six hexadecimal digits expected)");
    return engine::FromRGBA8(0, 0, 0, 255);
  }
  return engine::FromRGBA8(bytes[0], bytes[1], bytes[2], 255);
}

std::string& UtilExtension::THUMBNAIL_HOST() {
  static std::string host = "img.youtube.com";
  // Returned by reference, so assigning to it changes the host of every address built afterwards.
  return host;
}

std::string UtilExtension::GetThumbnailUrlYoutube(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string segment;
  // Taken as unsigned so that bytes above 127 still shift to a digit index of 0 to 15; "/" becomes
  // "%2F".
  for (unsigned char c : id) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~';
    if (unreserved) {
      segment += static_cast<char>(c);
    } else {
      segment += '%';
      segment += kHex[c >> 4];
      segment += kHex[c & 15];
    }
  }
  return "https://" + THUMBNAIL_HOST() + "/vi/" + segment + "/mqdefault.jpg";
}
