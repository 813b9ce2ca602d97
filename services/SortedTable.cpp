/*
 * Turns the error code of a failed table search into text for the log. Describe joins the fixed
 * message, the name of the argument at fault and the cause, and ReportSearchError puts the record
 * type in front.
 */
#include "services/SortedTable.h"

#include "engine/Log.h"

std::string_view TableSearchResult::paramName() const {
  switch (error) {
    case SortedTableError::IndexOutOfRange: return "index";
    case SortedTableError::LengthOutOfRange: return "length";
    default: return "";
  }
}

std::string_view TableSearchResult::message() const {
  switch (error) {
    case SortedTableError::None: return "";
    case SortedTableError::IndexOutOfRange: return "index is less than the lower bound of array.";
    case SortedTableError::LengthOutOfRange: return "Value has to be >= 0.";
    case SortedTableError::InvalidRange: return "index and length do not specify a valid range in array.";
    case SortedTableError::Comparing: return "Comparing threw an exception.";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

std::string TableSearchResult::Describe() const {
  std::string line(message());
  // A negative index gives "index is less than the lower bound of array. (parameter index)".
  if (!paramName().empty()) line += std::string(" (parameter ") + std::string(paramName()) + ")";
  if (!cause.empty()) line += " " + cause;
  return line;
}

void ReportSearchError(std::string_view recordType, const TableSearchResult& result) {
  engine::Log::Error(std::string(recordType) + " search failed: " + result.Describe());
}
