/*
 * Turns the outcome of a table search into text. The error code selects a fixed wording, Describe
 * joins it with the parameter name and the cause, and ReportSearchError puts the record type in
 * front and logs the result as an error.
 */
#include "services/ZRDataTable.h"

#include "engine/Log.h"

std::string_view ZRSearchResult::paramName() const {
  switch (error) {
    case ZRDataTableError::IndexOutOfRange: return "index";
    case ZRDataTableError::LengthOutOfRange: return "length";
    default: return "";
  }
}

std::string_view ZRSearchResult::message() const {
  switch (error) {
    case ZRDataTableError::None: return "";
    case ZRDataTableError::IndexOutOfRange: return "index is less than the lower bound of array.";
    case ZRDataTableError::LengthOutOfRange: return "Value has to be >= 0.";
    case ZRDataTableError::InvalidRange: return "index and length do not specify a valid range in array.";
    case ZRDataTableError::Comparing: return "Comparing threw an exception.";
  }
  return "";
}

// Empty parts are left out: an index of -1 gives "index is less than the lower bound of array.
// (parameter index)".
std::string ZRSearchResult::Describe() const {
  std::string line(message());
  if (!paramName().empty()) line += std::string(" (parameter ") + std::string(paramName()) + ")";
  if (!cause.empty()) line += " " + cause;
  return line;
}

void ReportSearchError(std::string_view recordType, const ZRSearchResult& result) {
  engine::Log::Error(std::string(recordType) + " search failed: " + result.Describe());
}
