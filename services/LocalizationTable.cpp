/*
 * Turns the text of the table file into sorted records and answers lookups from them. Parse walks
 * the text once, line by line, through three states: key name, header, records. Each line is
 * checked for encoding and split at tabs before its state handles it, and the first fault drops
 * the whole table. The strict ordering enforced here is what the lookup inherited from SortedTable
 * relies on, so GetString needs only to fetch the record and choose a column.
 */
#include "services/LocalizationTable.h"

#include <array>
#include <vector>

namespace {

// Returns a reference into the record, valid as long as the record is. The switch has no default,
// so a compiler can warn when a new Locale has no case.
const std::string& Column(const LocalizationTableRecord& r, Locale locale) {
  switch (locale) {
    case Locale::US: return r.US;
    case Locale::ID: return r.ID;
    case Locale::BR: return r.BR;
    case Locale::ES: return r.ES;
    case Locale::TH: return r.TH;
    case Locale::FR: return r.FR;
    case Locale::RU: return r.RU;
    case Locale::VN: return r.VN;
    case Locale::AR: return r.AR;
    case Locale::CN: return r.CN;
    case Locale::PT: return r.PT;
    case Locale::RO: return r.RO;
    case Locale::AF: return r.AF;
    case Locale::SR: return r.SR;
    case Locale::JP: return r.JP;
    case Locale::KO: return r.KO;
  }
  // Reached when the value is no enumerator, such as the -1 used when there is no language.
  return r.US;
}

// Well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte. With 3 bytes left from i and extra = 3,
    // that index equals the size, so the sequence is cut short and refused before the loop reads
    // past the end.
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point that needs each length, indexed by extra. C0 80 decodes to 0, below
    // 0x80, and is refused as an overlong form.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// Empty fields are kept, also at the end: a line with two tabs in a row has an empty field between
// them. Untranslated columns therefore still count towards the 17. The views point into the
// caller's text and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

std::string LocalizationTable::GetString(std::string_view id, Locale locale) const {
  const LocalizationTableRecord* r = GetRecord(id);
  return r ? Column(*r, locale) : std::string();
}

std::shared_ptr<LocalizationTable> LocalizationTable::Parse(std::string_view text, std::string& error) {
  constexpr size_t kFields = LocalizationTableRecord::kMembers.size();
  auto table = std::make_shared<LocalizationTable>();
  enum class Expect { KeyName, Header, Records } expect = Expect::KeyName;
  std::string previousId;
  int previousLine = 0;
  int lineNo = 0;
  // Reads lineNo by reference, so it reports the line being handled. The nullptr it returns
  // converts to the empty shared_ptr of the result.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return nullptr;
  };

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // Counted before comments and blank lines are skipped, so the number matches what an editor
    // shows.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comes before the UTF-8 check, so a comment may hold any bytes.
    if (line.empty() || line.front() == '#') continue;
    if (!ValidUtf8(line)) return fail("not valid UTF-8");
    if (line.find('\r') != std::string_view::npos) return fail("a carriage return inside the line");
    std::vector<std::string_view> fields = SplitTabs(line);

    switch (expect) {
      case Expect::KeyName: {
        if (fields.size() != 2 || fields[0] != "primaryKeyName")
          return fail("expected \"primaryKeyName<TAB>member\" before the header");
        // Any member name passes, not only "id". Checking it here keeps the records state from
        // going through a null member pointer.
        if (!LocalizationTableRecord::MemberByName(fields[1]))
          return fail("primaryKeyName " + Quoted(fields[1]) + " is not a member of the record");
        table->primaryKeyName.assign(fields[1]);
        expect = Expect::Header;
        break;
      }
      case Expect::Header: {
        if (fields.size() != kFields) return fail("the header has " + std::to_string(fields.size()) +
                                                  " columns, expected " + std::to_string(kFields));
        // Values are later stored by position alone, so a swapped pair of columns would put texts
        // under the wrong language if the header were not compared name by name.
        for (size_t i = 0; i < kFields; ++i)
          if (fields[i] != LocalizationTableRecord::kMembers[i].first)
            return fail("header column " + std::to_string(i + 1) + " is " + Quoted(fields[i]) + ", expected " +
                        Quoted(LocalizationTableRecord::kMembers[i].first));
        expect = Expect::Records;
        break;
      }
      case Expect::Records: {
        if (fields.size() != kFields)
          return fail(std::to_string(fields.size()) + " fields, expected " + std::to_string(kFields));
        LocalizationTableRecord record;
        for (size_t i = 0; i < kFields; ++i) record.*(LocalizationTableRecord::kMembers[i].second) = fields[i];
        // A reference into the record, so it must be copied to previousId before the record is
        // moved into the table.
        const std::string& key = record.*(LocalizationTableRecord::MemberByName(table->primaryKeyName));
        if (key.empty()) return fail("the " + table->primaryKeyName + " is empty");
        if (key.find_first_of(" \t") != std::string::npos)
          return fail("the " + table->primaryKeyName + " " + Quoted(key) + " holds a space");
        // Empty only before the first record, as empty keys have already been refused.
        if (!previousId.empty()) {
          // Compares bytes as unsigned values, without regard to the system's locale: "A10" sorts
          // before "A9".
          const int c = std::string_view(key).compare(previousId);
          if (c == 0)
            return fail("duplicate " + table->primaryKeyName + " " + Quoted(key) + " (also on line " +
                        std::to_string(previousLine) + ")");
          if (c < 0)
            return fail(Quoted(key) + " is out of order: it sorts before " + Quoted(previousId) + " on line " +
                        std::to_string(previousLine));
        }
        previousId = key;
        table->records.push_back(std::move(record));
        previousLine = lineNo;
        break;
      }
    }
  }
  // The text ended too early, so there is no line to name. A file that stops right after its
  // header is accepted as a table with no records.
  if (expect == Expect::KeyName) {
    error = "no \"primaryKeyName\" line";
    return nullptr;
  }
  if (expect == Expect::Header) {
    error = "no header line";
    return nullptr;
  }
  return table;
}
