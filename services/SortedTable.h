#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Why a search could not run. These are the argument checks of a ranged binary search; nothing
// is thrown, the caller gets the error back.
enum class SortedTableError {
  None,
  IndexOutOfRange,   // "index": index is less than the lower bound of array.
  LengthOutOfRange,  // "length": Value has to be >= 0.
  InvalidRange,      // index and length do not specify a valid range in array.
  Comparing,         // Comparing threw an exception. (the key member could not be read)
};

struct TableSearchResult {
  // The position of a record whose key equals the value sought, or the bitwise complement of the
  // position where one would be inserted. Meaningful only when ok().
  std::int32_t position = 0;
  SortedTableError error = SortedTableError::None;
  std::string cause;  // Comparing: what failed

  bool ok() const { return error == SortedTableError::None; }
  std::string_view paramName() const;  // "index", "length" or ""
  std::string_view message() const;
  std::string Describe() const;  // one log line
};

// Logs a failed search once per call, with the table's record type.
void ReportSearchError(std::string_view recordType, const TableSearchResult& result);

// A keyed table of records of type T, kept in ascending order of the member named
// `primaryKeyName` (the table never sorts them itself) and searched by binary search. T lists its
// members through `T::MemberByName(name)`, which returns a pointer to a member of type Key or
// null. Keys compare by their own ordering; for text ids that is byte order of the UTF-8 text
// (code point order), the same on every machine, so a file sorted once stays sorted everywhere.
template <class T, class Key = std::string>
class SortedTable {
 public:
  using Record = T;
  using Member = Key T::*;
  // Text keys are sought without copying them.
  using KeyArg = std::conditional_t<std::is_same_v<Key, std::string>, std::string_view, const Key&>;

  virtual ~SortedTable() = default;

  std::vector<T> records;
  std::string primaryKeyName;

  // The record with that key (whichever the search meets first when several share it), or null.
  const T* GetRecord(KeyArg value) const {
    TableSearchResult r = BinarySearch(0, Count(), value);
    if (!r.ok()) {
      ReportSearchError(TypeName(), r);
      return nullptr;
    }
    return r.position >= 0 ? &records[static_cast<size_t>(r.position)] : nullptr;
  }

  // Every record with that key: those below the first one met, walking down, then that one, then
  // those above it, walking up. None (not an empty list) when no record has the key.
  std::optional<std::vector<const T*>> GetRecords(KeyArg value) const {
    TableSearchResult r = BinarySearch(0, Count(), value);
    if (!r.ok()) {
      ReportSearchError(TypeName(), r);
      return std::nullopt;
    }
    if (r.position < 0) return std::nullopt;
    const std::int32_t i = r.position;
    std::vector<const T*> found;
    for (std::int32_t j = i - 1; j >= 0 && Compare(KeyAt(j), value) == 0; --j) found.push_back(&At(j));
    found.push_back(&At(i));
    for (std::int32_t j = i + 1; j < Count() && Compare(KeyAt(j), value) == 0; ++j) found.push_back(&At(j));
    return found;
  }

  // Searches records [index, index + length).
  TableSearchResult BinarySearch(std::int32_t index, std::int32_t length, KeyArg value) const {
    TableSearchResult r;
    if (index < 0) {
      r.error = SortedTableError::IndexOutOfRange;
      return r;
    }
    if (length < 0) {
      r.error = SortedTableError::LengthOutOfRange;
      return r;
    }
    if (Count() - length < index) {
      r.error = SortedTableError::InvalidRange;
      return r;
    }
    if (!primaryKeyInfo) primaryKeyInfo = T::MemberByName(primaryKeyName);
    std::int32_t lo = index;
    std::int32_t hi = index + length - 1;
    while (lo <= hi) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (!primaryKeyInfo) {
        r.error = SortedTableError::Comparing;
        r.cause = "the record has no member named \"" + primaryKeyName + "\"";
        return r;
      }
      const int c = Compare(KeyAt(mid), value);
      if (c == 0) {
        r.position = mid;
        return r;
      }
      if (c < 0) lo = mid + 1;
      else hi = mid - 1;
    }
    r.position = ~lo;
    return r;
  }

  // The key accessor, resolved on the first search; null until then or when the name is unknown.
  Member PrimaryKeyInfo() const { return primaryKeyInfo; }

 protected:
  virtual std::string_view TypeName() const { return "SortedTable"; }

 private:
  std::int32_t Count() const { return static_cast<std::int32_t>(records.size()); }
  const T& At(std::int32_t i) const { return records[static_cast<size_t>(i)]; }
  const Key& KeyAt(std::int32_t i) const { return At(i).*primaryKeyInfo; }
  // Negative when the stored key sorts before the one sought.
  static int Compare(const Key& stored, KeyArg sought) {
    if constexpr (std::is_same_v<Key, std::string>) {
      const int c = std::string_view(stored).compare(sought);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
      return stored < sought ? -1 : (sought < stored ? 1 : 0);
    }
  }

  mutable Member primaryKeyInfo = nullptr;
};
