#pragma once
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

// One request parameter. A value of any kind travels as its text; an absent one is sent as "key=".
struct HttpParam {
  std::string key;
  std::optional<std::string> value;

  HttpParam(std::string k, std::nullopt_t) : key(std::move(k)) {}
  HttpParam(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
  HttpParam(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
  HttpParam(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
  template <class T>
    requires std::integral<T> || std::floating_point<T>
  HttpParam(std::string k, T v) : key(std::move(k)), value(fmt::format("{}", v)) {}
};

// The parameter map: sent in this order.
using HttpParams = std::vector<HttpParam>;

// Turns parameters into a query string.
class URLBuilder {
 public:
  // "?k=v&k2=" (no "?" unless asked); empty for no parameters, whatever `withQuestionMark` says.
  // Values are escaped, keys are not.
  static std::string BuildQuery(const HttpParams& params, bool withQuestionMark);
  static std::string BuildQuery(const std::optional<HttpParams>& params, bool withQuestionMark);
  static std::string BuildURL(const std::string& baseUrl, const std::optional<HttpParams>& param);

  // UTF-8 bytes: space as "+", controls, non-ASCII and URL punctuation as lower-case "%xx".
  static std::string EscapeURL(std::string_view text);
};
