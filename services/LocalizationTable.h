#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "services/LocalizationSource.h"
#include "services/LocalizationTableRecord.h"
#include "services/SortedTable.h"
#include "services/Locale.h"

// The localization table: one record per text id, one column per language.
//
// File format (assets/LocalizationTable.tsv), UTF-8 text, one line per row, fields separated by
// a tab character:
//   - lines starting with '#' are comments; empty lines are skipped; a trailing CR is dropped;
//   - the first other line is  primaryKeyName<TAB>id  (the key member's name);
//   - the next is the header, the record's members in order: id US ID BR ES TH FR RU VN AR CN PT
//     RO AF SR JP KO;
//   - then one record per line with exactly those 17 fields. A text cannot hold a tab; the two
//     characters backslash and n mark a line break and are kept as written (the lookup turns
//     them into newlines);
//   - ids are non-empty, without spaces, and strictly ascending in byte order (the order the
//     lookup compares in; `LC_ALL=C sort` gives it). A duplicate id is refused: a lookup could
//     meet either record.
// A file breaking any of these is refused whole, with the line and the reason.
class LocalizationTable : public SortedTable<LocalizationTableRecord>, public LocalizationSource {
 public:
  // The text of `id` in `locale`, as stored; "" for an unknown id. A locale outside the
  // enumeration reads the US column; an empty column is not filled from another language.
  std::string GetString(std::string_view id, Locale locale) const override;

  // Reads the file format above. Null, with `error` naming the line and the fault, when refused.
  static std::shared_ptr<LocalizationTable> Parse(std::string_view text, std::string& error);

 protected:
  std::string_view TypeName() const override { return "LocalizationTable"; }
};
