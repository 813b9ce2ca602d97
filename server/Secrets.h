#pragma once
#include <string>
#include <string_view>

// SHA-256 of `bytes` as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);
// HMAC-SHA-256 of `message` under `key`: 32 raw bytes.
std::string HmacSha256(std::string_view key, std::string_view message);
// `bytes` random bytes from the kernel as lowercase hex; empty when the kernel gives none.
std::string RandomHex(std::size_t bytes);
// Compares two strings in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);
