// The saved game's text, as the store hands it back: any bytes are read without a crash, and a
// text that is accepted writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCommon.h"
#include "session/TableData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = TableData::FromJson(text);
  if (!read) return 0;
  FUZZ_CHECK(read->locations.size() <= TableData::kMaxCells);
  for (const Location& l : read->locations) FUZZ_CHECK(l.x >= 0 && l.x <= 9 && l.y >= 0 && l.y <= 24);
  const std::string written = read->ToJson();
  auto again = TableData::FromJson(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->ToJson() == written);
  return 0;
}
