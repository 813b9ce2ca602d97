/*
 * Hashes, authenticates, generates and compares secrets with libcrypto and the kernel's random
 * source. Failure shows in two ways: the digest and the random string come back empty, while the
 * HMAC throws.
 */
#include "server/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

std::string Hex(const uint8_t* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr) != 1) return {};
  return Hex(out, n);
}

// Returns the 32 raw bytes, not hex; they may include zeros, so the length must travel with them.
std::string HmacSha256(std::string_view key, std::string_view message) {
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const uint8_t*>(message.data()),
            message.size(), out, &n))
    throw std::runtime_error("libcrypto could not compute an HMAC");
  return std::string(reinterpret_cast<const char*>(out), n);
}

std::string RandomHex(std::size_t bytes) {
  std::vector<uint8_t> buffer(bytes);
  std::size_t got = 0;
  while (got < bytes) {
    // One call may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it has.
    const ssize_t n = getrandom(buffer.data() + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  return Hex(buffer.data(), bytes);
}

// Content is compared in time independent of where it differs; unequal lengths return at once. Two
// empty strings are equal, so rule out empty results first.
bool SameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
