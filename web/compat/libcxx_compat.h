#pragma once
// Force-included in the browser build only. Debian's emscripten (3.1.6) ships a libc++ from before
// three C++20/17 pieces the code uses: std::bit_cast and floating-point std::from_chars and
// std::to_chars (shortest form). They are added here as the newer library has them, so the
// shared code stays standard C++.
#ifdef __cplusplus
#include <version>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

namespace stackwell_compat {
// from_chars takes no leading blanks and no '+', unlike strtod; the rest is strtod's, which
// in a page's "C" locale reads exactly the decimal forms from_chars does.
template <class T>
from_chars_result FromCharsFloat(const char* first, const char* last, T& value) {
  if (first == last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r'))
    return {first, errc::invalid_argument};
  char buffer[128];
  const size_t n = static_cast<size_t>(last - first) < sizeof buffer - 1 ? static_cast<size_t>(last - first)
                                                                          : sizeof buffer - 1;
  memcpy(buffer, first, n);
  buffer[n] = '\0';
  // strtod would also read hexadecimal ("0x1p3"); from_chars' general format does not.
  const char* digits = buffer[0] == '-' ? buffer + 1 : buffer;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = 0;
    return {first + (digits - buffer) + 1, errc{}};
  }
  char* end = nullptr;
  const int savedErrno = errno;
  errno = 0;
  T parsed{};
  if constexpr (is_same_v<T, float>)
    parsed = strtof(buffer, &end);
  else if constexpr (is_same_v<T, double>)
    parsed = strtod(buffer, &end);
  else
    parsed = strtold(buffer, &end);
  const bool range = errno == ERANGE;
  errno = savedErrno;
  if (end == buffer) return {first, errc::invalid_argument};
  const char* stop = first + (end - buffer);
  if (range) return {stop, errc::result_out_of_range};
  value = parsed;
  return {stop, errc{}};
}

// fmt's "{}" is the same shortest round-trip form as to_chars without a format.
template <class T>
to_chars_result ToCharsFloat(char* first, char* last, T value) {
  const auto size = static_cast<size_t>(last - first);
  const auto out = fmt::format_to_n(first, size, "{}", value);
  if (out.size > size) return {last, errc::value_too_large};
  return {out.out, errc{}};
}
}  // namespace stackwell_compat

inline to_chars_result to_chars(char* first, char* last, float value) {
  return stackwell_compat::ToCharsFloat(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return stackwell_compat::ToCharsFloat(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, long double value) {
  return stackwell_compat::ToCharsFloat(first, last, value);
}

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return stackwell_compat::FromCharsFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return stackwell_compat::FromCharsFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, long double& value,
                                    chars_format = chars_format::general) {
  return stackwell_compat::FromCharsFloat(first, last, value);
}

}  // namespace std
#endif
