// A response body from the API server (or anything that answers in its place): the checker reads
// any bytes without a crash and calls the validator at most once, with code 0 or 1, and with a
// record exactly when the body was a readable one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCommon.h"
#include "services/RateConfigJSON.h"
#include "services/RespondChecker.h"
#include "services/URLRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog();
  URLRequest request("http://127.0.0.1/", nullptr, nullptr, nullptr);
  request.respondText.assign(reinterpret_cast<const char*>(data), size);
  request.respondByteArray.assign(data, data + size);
  int calls = 0;
  RespondChecker::Validate<RateConfigJSON>(request, [&](int32_t code, const RateConfigJSON* record) {
    ++calls;
    FUZZ_CHECK(code == 0 || code == 1);
    if (record) FUZZ_CHECK(record->code == code);
  });
  FUZZ_CHECK(calls <= 1);
  return 0;
}
