#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// The language ids; each names one text column of the localization table.
enum class Locale : std::int32_t {
  US = 0,
  ID = 1,
  BR = 2,
  ES = 3,
  TH = 4,
  FR = 5,
  RU = 6,
  VN = 7,
  AR = 8,
  CN = 9,
  PT = 10,
  RO = 11,
  AF = 12,
  SR = 13,
  JP = 14,
  KO = 15,
};

inline constexpr int kLocaleCount = 16;

// Column names in id order: the table file's header uses exactly these.
inline constexpr std::array<std::string_view, kLocaleCount> kLocaleNames{
    "US", "ID", "BR", "ES", "TH", "FR", "RU", "VN", "AR", "CN", "PT", "RO", "AF", "SR", "JP", "KO"};
