/*
 * Turns an address into a key that IPv6 addresses with the same first 64 bits share.
 */
#include "server/NetworkKey.h"

#include <arpa/inet.h>

#include <cstring>

std::string NetworkKey(const std::string& address) {
  in6_addr six{};
  if (inet_pton(AF_INET6, address.c_str(), &six) != 1) return address;  // IPv4 or a name
  char text[INET6_ADDRSTRLEN] = {};
  if (IN6_IS_ADDR_V4MAPPED(&six)) {
    in_addr four{};
    // The last 4 of the 16 bytes hold the IPv4 address, so both spellings get one key.
    std::memcpy(&four, six.s6_addr + 12, 4);
    return inet_ntop(AF_INET, &four, text, sizeof text) ? text : address;
  }
  std::memset(six.s6_addr + 8, 0, 8);
  if (!inet_ntop(AF_INET6, &six, text, sizeof text)) return address;
  return std::string(text) + "/64";
}
