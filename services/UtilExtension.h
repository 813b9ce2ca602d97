#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "services/Util.h"

// A colour of four 8-bit channels, as the skin tables and the stored colours hold it.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

// Channels 0..1 to 0..255, rounded, so a colour read from six digits writes the same six back.
Color32 ToColor32(const engine::Color& c);
engine::Color ToColor(const Color32& c);

// Colour helpers of the game, and two small list and address helpers.
class UtilExtension {
 public:
  // Red, green and blue as six upper-case hexadecimal digits; alpha is left out.
  static std::string ColorToHex(Color32 color);
  // The first six characters as red, green and blue (either case), fully opaque; anything after
  // them is ignored. A text with fewer than six characters, or one whose first six are not all
  // hexadecimal digits, gives opaque black and an error line.
  static engine::Color HexToColor(std::string_view hex);

  // The same in-place shuffle as Util's.
  template <class T>
  static std::vector<T>& Shuffle(std::vector<T>& listInput) {
    return Util::Shuffle(listInput);
  }
  // The medium-quality preview image of a video: https://{host}/vi/{id}/mqdefault.jpg, the id
  // percent-encoded so it stays one path segment.
  static std::string GetThumbnailUrlYoutube(std::string_view id);
  static std::string& THUMBNAIL_HOST();  // a setting
};
