#pragma once
#include <cstdint>
#include <string_view>

// The two methods the request layer sends; the name is the method text on the wire.
enum class HttpMethod : int32_t { POST = 0, GET = 1 };

constexpr std::string_view HttpMethodName(HttpMethod method) { return method == HttpMethod::POST ? "POST" : "GET"; }
