/*
 * Builds query strings and escapes their values byte by byte. BuildURL goes through the optional
 * overload to the list overload, so absent and empty parameters both leave the base URL unchanged.
 */
#include "services/URLBuilder.h"

namespace {

bool NeedsPercent(unsigned char c) {
  // Bytes above 126 include every byte of a multi-byte UTF-8 character, so "é" (C3 A9) becomes
  // "%c3%a9".
  if (c < 32 || c > 126) return true;
  static constexpr std::string_view kReserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
  return kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string URLBuilder::EscapeURL(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed; without the cast a byte such as C3 could be negative and index
    // kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if (NeedsPercent(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string URLBuilder::BuildQuery(const HttpParams& params, bool withQuestionMark) {
  if (params.empty()) return {};
  std::string query = withQuestionMark ? "?" : "";
  bool first = true;
  for (const HttpParam& p : params) {
    if (!first) query += '&';
    first = false;
    query += p.key;
    query += '=';
    if (p.value) query += EscapeURL(*p.value);
  }
  return query;
}

std::string URLBuilder::BuildQuery(const std::optional<HttpParams>& params, bool withQuestionMark) {
  return params ? BuildQuery(*params, withQuestionMark) : std::string();
}

std::string URLBuilder::BuildURL(const std::string& baseUrl, const std::optional<HttpParams>& param) {
  return baseUrl + BuildQuery(param, true);
}
