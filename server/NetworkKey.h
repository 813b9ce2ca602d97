#pragma once
#include <string>

// The key a per-network limit counts under: an IPv4 address as it is, an IPv6 address by its /64
// (what one subscriber is given: any address in it is the same client), and an IPv4 address
// written as IPv6 (::ffff:a.b.c.d) as the IPv4 one. Anything unreadable is its own key.
std::string NetworkKey(const std::string& address);
