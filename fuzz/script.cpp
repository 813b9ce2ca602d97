// The replay script's text: any bytes are split into lines without a crash; every line kept has
// a command, its words hold no blank space and no comment, and line numbers only go up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/Script.h"
#include "fuzz/FuzzCommon.h"

namespace {
bool Clean(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '#') return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lines = ParseScript(text);
  int last = 0;
  for (const ScriptLine& line : lines) {
    FUZZ_CHECK(line.number > last);
    last = line.number;
    FUZZ_CHECK(Clean(line.command));
    for (const std::string& arg : line.args) FUZZ_CHECK(Clean(arg));
  }
  return 0;
}
