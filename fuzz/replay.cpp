// A submitted game's replay, as the server receives it (Base64 of the binary form): any bytes are
// read without a crash within the limits, and a replay that is accepted writes back to bytes that
// read as the same replay.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCommon.h"
#include "replay/GameReplay.h"

namespace {
bool Same(const GameReplay& a, const GameReplay& b) {
  if (a.seed != b.seed || a.score != b.score || a.runs.size() != b.runs.size() || a.commands.size() != b.commands.size())
    return false;
  for (size_t i = 0; i < a.runs.size(); ++i)
    if (a.runs[i].frames != b.runs[i].frames || a.runs[i].ticks != b.runs[i].ticks) return false;
  for (size_t i = 0; i < a.commands.size(); ++i)
    if (a.commands[i].frame != b.commands[i].frame || a.commands[i].command != b.commands[i].command) return false;
  return a.settings.level == b.settings.level && a.settings.levelSpeed == b.settings.levelSpeed;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Half the inputs as the wire's Base64, half as the binary form itself.
  std::string decoded;
  if (size > 0 && data[0] == '#') {
    auto b = Base64Decode(bytes.substr(1));
    if (!b) return 0;
    FUZZ_CHECK(Base64Encode(*b).size() == bytes.size() - 1);
    decoded = *b;
    bytes = decoded;
  }
  ReplayLimits limits;
  limits.maxFrames = 100000;
  std::string why;
  auto replay = DecodeReplay(bytes, limits, why);
  if (!replay) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  FUZZ_CHECK(replay->FrameCount() > 0 && replay->FrameCount() <= limits.maxFrames);
  for (const auto& c : replay->commands) FUZZ_CHECK(c.frame < replay->FrameCount());
  const std::string written = EncodeReplay(*replay);
  auto again = DecodeReplay(written, limits, why);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(Same(*replay, *again));
  FUZZ_CHECK(written == bytes);  // one encoding per replay: whatever decodes is what the encoder writes
  return 0;
}
