#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>

// One text id and its text in every language, members in column order. A text may hold the two
// characters backslash and n where a line breaks.
struct LocalizationTableRecord {
  std::string id;
  std::string US, ID, BR, ES, TH, FR, RU, VN, AR, CN, PT, RO, AF, SR, JP, KO;

  using Member = std::string LocalizationTableRecord::*;
  // Every member by name, in declaration order: the table's key accessor and the file's
  // columns are resolved through this.
  static constexpr std::array<std::pair<std::string_view, Member>, 17> kMembers{{
      {"id", &LocalizationTableRecord::id}, {"US", &LocalizationTableRecord::US},
      {"ID", &LocalizationTableRecord::ID}, {"BR", &LocalizationTableRecord::BR},
      {"ES", &LocalizationTableRecord::ES}, {"TH", &LocalizationTableRecord::TH},
      {"FR", &LocalizationTableRecord::FR}, {"RU", &LocalizationTableRecord::RU},
      {"VN", &LocalizationTableRecord::VN}, {"AR", &LocalizationTableRecord::AR},
      {"CN", &LocalizationTableRecord::CN}, {"PT", &LocalizationTableRecord::PT},
      {"RO", &LocalizationTableRecord::RO}, {"AF", &LocalizationTableRecord::AF},
      {"SR", &LocalizationTableRecord::SR}, {"JP", &LocalizationTableRecord::JP},
      {"KO", &LocalizationTableRecord::KO},
  }};

  // The member called `name`, or null.
  static Member MemberByName(std::string_view name) {
    for (const auto& [memberName, member] : kMembers)
      if (memberName == name) return member;
    return nullptr;
  }
};
