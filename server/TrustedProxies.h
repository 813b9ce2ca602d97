#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The proxies in front of the server (a list of CIDR blocks, IPv4 or IPv6): a request that
// comes from one of them is taken to be from the address its X-Forwarded-For names; from any
// other peer the header is ignored, since a client can send anything in it.
class TrustedProxies {
 public:
  // False with the entry at fault when one is not an address or a block ("10.0.0.0/8", "::1").
  bool Parse(const std::vector<std::string>& blocks, std::string& why);
  bool empty() const { return blocks_.empty(); }
  bool Contains(std::string_view address) const;
  // The client's address: the peer's, unless the peer is trusted; then the right-most address of
  // X-Forwarded-For that is not a trusted proxy (the header's earlier entries are the client's to
  // write, so they are never believed past that point).
  std::string ClientAddress(const std::string& peer, const std::optional<std::string>& forwardedFor) const;

 private:
  struct Block {
    std::array<uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
    int bits = 0;
  };
  static std::optional<std::array<uint8_t, 16>> ParseAddress(std::string_view text);
  std::vector<Block> blocks_;
};
