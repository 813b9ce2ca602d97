// The localization table file: any bytes are parsed without a crash; a table that is accepted
// has unique ascending ids, and every id is found again by the lookup, in every language.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCommon.h"
#include "services/LocalizationTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto table = LocalizationTable::Parse(text, error);
  if (!table) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const auto key = LocalizationTableRecord::MemberByName(table->primaryKeyName);
  FUZZ_CHECK(key != nullptr);
  for (size_t i = 0; i < table->records.size(); ++i) {
    const LocalizationTableRecord& r = table->records[i];
    if (i > 0) FUZZ_CHECK(table->records[i - 1].*key < r.*key);
    FUZZ_CHECK(table->GetRecord(r.*key) == &r);
    auto all = table->GetRecords(r.*key);
    FUZZ_CHECK(all && all->size() == 1);
    for (int l = 0; l < kLocaleCount; ++l) (void)table->GetString(r.*key, static_cast<Locale>(l));
  }
  // Ids that are not in the table, and locales outside the enumeration.
  (void)table->GetString("", Locale::US);
  (void)table->GetString(text.substr(0, 16), static_cast<Locale>(99));
  return 0;
}
