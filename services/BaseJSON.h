#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Base of the records read from server answers. Members the answer lacks keep their defaults;
// a member present with the wrong type or out of range makes the whole record unreadable.
struct BaseJSON {
  int32_t code = 0;

  // Reads this record's members from a JSON object; false with the reason when one is bad.
  bool ReadJson(const nlohmann::json& object, std::string& why) { return ReadMember(object, "code", code, why); }

 protected:
  static bool ReadMember(const nlohmann::json& object, std::string_view name, int32_t& out, std::string& why) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (!it->is_number_integer()) {
      why = std::string(name) + " is not an integer";
      return false;
    }
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    const bool inRange = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(hi)
                                                  : (it->get<int64_t>() >= lo && it->get<int64_t>() <= hi);
    if (!inRange) {
      why = std::string(name) + " is out of the 32-bit range";
      return false;
    }
    const int64_t v = it->get<int64_t>();
    out = static_cast<int32_t>(v);
    return true;
  }
  static bool ReadMember(const nlohmann::json& object, std::string_view name, bool& out, std::string& why) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (!it->is_boolean()) {
      why = std::string(name) + " is not a boolean";
      return false;
    }
    out = it->get<bool>();
    return true;
  }
};
