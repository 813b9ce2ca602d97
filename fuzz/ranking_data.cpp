// The stored ranking's text: any bytes are read without a crash, and an accepted ranking writes
// back to a text that reads the same. The other way too: a ranking the game builds, whatever name
// the store gave the player, writes a text that reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCommon.h"
#include "session/RankingData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog();
  std::string_view text(reinterpret_cast<const char*>(data), size);

  RankingData built;
  built.players.emplace_back(std::string(text.substr(0, 1024)), static_cast<int>(size));
  auto back = RankingData::FromJson(built.ToJson());
  FUZZ_CHECK(back.has_value() && back->players.size() == 1 && back->players[0].score == static_cast<int>(size));

  auto read = RankingData::FromJson(text);
  if (!read) return 0;
  FUZZ_CHECK(read->players.size() <= 8);
  const std::string written = read->ToJson();
  auto again = RankingData::FromJson(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->ToJson() == written);
  return 0;
}
