#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Standard Base64 with padding. Decoding refuses a length that is not a multiple of four, a
// character outside the alphabet and a '=' anywhere but at the end.
std::string Base64Encode(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine
