/*
 * Decides which address a request counts as coming from. Parse turns the configured blocks into
 * 16-byte prefixes with a bit count, Contains matches an address against them, and ClientAddress
 * walks the forwarded header from its right end while the hops lie in those blocks. IPv4 is held
 * in its IPv6-mapped form, so one comparison serves both families.
 */
#include "server/TrustedProxies.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::array<uint8_t, 16>> TrustedProxies::ParseAddress(std::string_view text) {
  const std::string s(Trim(text));
  std::array<uint8_t, 16> out{};
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    out[10] = out[11] = 0xff;
    std::memcpy(out.data() + 12, &v4, 4);
    return out;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::memcpy(out.data(), &v6, 16);
    return out;
  }
  return std::nullopt;
}

bool TrustedProxies::Parse(const std::vector<std::string>& blocks, std::string& why) {
  std::vector<Block> parsed;
  for (const std::string& entry : blocks) {
    std::string_view text = Trim(entry);
    const auto slash = text.find('/');
    const auto address = ParseAddress(text.substr(0, slash));
    const bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
    int bits = v4 ? 32 : 128;
    bool ok = address.has_value();
    if (ok && slash != std::string_view::npos) {
      const std::string_view n = text.substr(slash + 1);
      const auto r = std::from_chars(n.data(), n.data() + n.size(), bits);
      // from_chars accepts a minus sign and stops at the first non-digit, so both the range and
      // the end are checked: "-1" and "8x" fail.
      ok = r.ec == std::errc() && r.ptr == n.data() + n.size() && !n.empty() && bits >= 0 && bits <= (v4 ? 32 : 128);
    }
    if (!ok) {
      why = "\"" + entry + "\" is not an address or a CIDR block";
      return false;
    }
    // The mapped form puts 96 fixed bits in front, so an IPv4 /8 is stored as 104.
    parsed.push_back({*address, v4 ? bits + 96 : bits});
  }
  blocks_ = std::move(parsed);
  return true;
}

bool TrustedProxies::Contains(std::string_view text) const {
  const auto address = ParseAddress(text);
  if (!address) return false;
  for (const Block& b : blocks_) {
    // Whole bytes first, then the rest under a mask. An IPv4 /12 is 108 bits: 13 bytes and 4 bits
    // with mask 0xf0, so 20 matches 16 in the last byte. A mismatch leaves 8 or more in left.
    int left = b.bits, i = 0;
    for (; left >= 8; left -= 8, ++i)
      if ((*address)[static_cast<std::size_t>(i)] != b.bytes[static_cast<std::size_t>(i)]) break;
    if (left >= 8) continue;
    // Returning here also keeps i in range: after 128 matched bits it is 16, one past the array.
    if (left == 0) return true;
    const uint8_t mask = static_cast<uint8_t>(0xff << (8 - left));
    if (((*address)[static_cast<std::size_t>(i)] & mask) == (b.bytes[static_cast<std::size_t>(i)] & mask)) return true;
  }
  return false;
}

std::string TrustedProxies::ClientAddress(const std::string& peer, const std::optional<std::string>& forwardedFor) const {
  if (!forwardedFor || blocks_.empty() || !Contains(peer)) return peer;
  std::string_view rest = *forwardedFor;
  std::string client = peer;
  while (!rest.empty()) {
    // With header "A, B, Q" and only Q and the peer trusted, Q is taken first, then B, which ends
    // the walk; A is not read. If all hops are trusted, the left-most is returned.
    const auto comma = rest.rfind(',');
    const std::string_view hop = Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    if (!ParseAddress(hop)) break;  // not an address: nothing left of it is believed
    client = std::string(hop);
    if (!Contains(hop)) break;
  }
  return client;
}
