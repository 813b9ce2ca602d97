// A submitted replay played through the rules, as the server verifies it: any replay the decoder
// accepts is played to its end without a crash, and the verdict stays within what was played.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCommon.h"
#include "replay/ReplayVerifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReplayLimits limits;
  limits.maxFrames = 60 * 60 * 5;  // five minutes: many inputs a second
  std::string why;
  auto replay = DecodeReplay(bytes, limits, why);
  if (!replay) return 0;
  const ReplayVerdict verdict = VerifyReplay(*replay);
  FUZZ_CHECK(verdict.frames <= replay->FrameCount());
  FUZZ_CHECK(verdict.ok == verdict.why.empty());
  FUZZ_CHECK(!verdict.ok || verdict.score == replay->score);
  FUZZ_CHECK(verdict.score >= 0);
  for (uint16_t row : verdict.well) FUZZ_CHECK(row < 1024);
  return 0;
}
