#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/BaseJSON.h"
#include "services/URLRequest.h"

// Reads a response body into a record derived from BaseJSON and hands its code to a validator.
class RespondChecker {
 public:
  // Codes 0 and 1 reach the validator with the record; a body that is no readable record reaches it
  // with 1 and no record (after an error line "Exception = ..."); any other code is logged
  // ("[Network] Errorcode = N") and the validator is not called.
  template <class T>
    requires std::derived_from<T, BaseJSON>
  static void Validate(URLRequest& request, const std::function<void(int32_t, const T*)>& validator) {
    std::string why;
    std::optional<nlohmann::json> object = ParseObject(request.respondText, why);
    std::optional<T> record;
    if (object) {
      record.emplace();
      if (!record->ReadJson(*object, why)) record.reset();
    }
    if (!record) {
      ReportException(why);
      if (validator) validator(1, nullptr);
      return;
    }
    if (record->code == 0 || record->code == 1) {
      if (validator) validator(record->code, &*record);
      return;
    }
    ReportErrorCode(record->code);
  }

 private:
  // The body as a JSON object, or none with a description of why not. Never throws.
  static std::optional<nlohmann::json> ParseObject(const std::string& text, std::string& why);
  static void ReportException(const std::string& why);
  static void ReportErrorCode(int32_t code);
};
