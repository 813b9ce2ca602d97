#include "server/PlayerNames.h"

#include <memory>
#include <vector>

#include <fmt/format.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace {

using U16 = std::u16string;

std::optional<U16> FromUtf8(const std::string& s) {
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8(nullptr, 0, &n, s.data(), static_cast<int32_t>(s.size()), &e);
  if (e != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(e)) return std::nullopt;
  U16 out(static_cast<std::size_t>(n), u'\0');
  e = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), n, nullptr, s.data(), static_cast<int32_t>(s.size()), &e);
  if (U_FAILURE(e)) return std::nullopt;
  return out;
}

std::string ToUtf8(const U16& s) {
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = 0;
  u_strToUTF8(nullptr, 0, &n, s.data(), static_cast<int32_t>(s.size()), &e);
  std::string out(static_cast<std::size_t>(n), '\0');
  e = U_ZERO_ERROR;
  u_strToUTF8(out.data(), n, nullptr, s.data(), static_cast<int32_t>(s.size()), &e);
  return U_FAILURE(e) ? std::string() : out;
}

std::optional<U16> Normalize(const UNormalizer2* form, const U16& s) {
  UErrorCode e = U_ZERO_ERROR;
  const int32_t n = unorm2_normalize(form, s.data(), static_cast<int32_t>(s.size()), nullptr, 0, &e);
  if (e != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(e)) return std::nullopt;
  U16 out(static_cast<std::size_t>(n), u'\0');
  e = U_ZERO_ERROR;
  unorm2_normalize(form, s.data(), static_cast<int32_t>(s.size()), out.data(), n, &e);
  if (U_FAILURE(e)) return std::nullopt;
  return out;
}

// One checker for the process: once set up, ICU's checks and skeletons may run on many threads.
const USpoofChecker* Spoof() {
  static const USpoofChecker* checker = [] {
    UErrorCode e = U_ZERO_ERROR;
    USpoofChecker* c = uspoof_open(&e);
    // Only what says a name would not show as written; any script (or a mix) is a fine name.
    uspoof_setChecks(c, USPOOF_INVISIBLE, &e);
    return U_FAILURE(e) ? nullptr : c;
  }();
  return checker;
}

std::string Hex(UChar32 c) { return fmt::format("U+{:04X}", static_cast<uint32_t>(c)); }

bool IsMark(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Drawn as nothing though not default-ignorable: the Braille blank, a popular stand-in for a
// space where spaces are refused.
bool ShowsNothing(UChar32 c) {
  return u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == 0x2800 || IsMark(c);
}

}  // namespace

std::optional<PlayerName> CheckPlayerName(const std::string& name, std::string& why) {
  if (name.size() > kMaxNameBytes) {
    why = fmt::format("a name has at most {} bytes", kMaxNameBytes);
    return std::nullopt;
  }
  auto text = FromUtf8(name);
  if (!text || text->find(u'\0') != U16::npos) {
    why = "the name is not valid UTF-8";
    return std::nullopt;
  }
  UErrorCode e = U_ZERO_ERROR;
  auto nfc = Normalize(unorm2_getNFCInstance(&e), *text);
  if (!nfc || U_FAILURE(e)) {
    why = "the name cannot be normalised";
    return std::nullopt;
  }
  // Character by character: what could hide, reorder or break the text around it.
  for (std::size_t i = 0; i < (*nfc).size();) {
    UChar32 c;
    U16_NEXT((*nfc).data(), i, (*nfc).size(), c);
    const int8_t type = u_charType(c);
    if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR) {
      why = "the name holds a control character (" + Hex(c) + ")";
      return std::nullopt;
    }
    if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) {
      why = "the name holds a character that reorders text (" + Hex(c) + ")";
      return std::nullopt;
    }
    if (type == U_UNASSIGNED || type == U_SURROGATE || type == U_PRIVATE_USE_CHAR) {
      why = "the name holds a character with no agreed meaning (" + Hex(c) + ")";
      return std::nullopt;
    }
  }

  // Blanks at either end are not part of the name (`alice ` is `alice`).
  std::size_t begin = 0, end = nfc->size();
  while (begin < end) {
    UChar32 c;
    std::size_t at = begin;
    U16_NEXT(nfc->data(), at, end, c);
    if (!u_isUWhiteSpace(c)) break;
    begin = at;
  }
  while (end > begin) {
    UChar32 c;
    std::size_t at = end;
    U16_PREV(nfc->data(), begin, at, c);
    if (!u_isUWhiteSpace(c)) break;
    end = at;
  }
  const U16 shown = nfc->substr(begin, end - begin);
  if (shown.empty()) {
    why = "the name is blank";
    return std::nullopt;
  }

  // Grapheme cluster by grapheme cluster: what a reader counts as one character.
  e = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> clusters(
      ubrk_open(UBRK_CHARACTER, "", shown.data(), static_cast<int32_t>(shown.size()), &e), &ubrk_close);
  if (U_FAILURE(e)) {
    why = "the name cannot be read into characters";
    return std::nullopt;
  }
  int count = 0;
  bool visible = false;
  for (int32_t from = ubrk_first(clusters.get()), to = ubrk_next(clusters.get()); to != UBRK_DONE;
       from = to, to = ubrk_next(clusters.get())) {
    ++count;
    const UChar* cluster = shown.data() + from;
    const int32_t length = to - from;
    const bool emoji = u_stringHasBinaryProperty(cluster, length, UCHAR_RGI_EMOJI);
    int marks = 0;
    for (int32_t i = 0; i < length;) {
      UChar32 c;
      U16_NEXT(cluster, i, length, c);
      // Joiners, variation selectors and tags belong to emoji sequences; anywhere else they
      // are characters nobody sees.
      if (!emoji && u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
        why = "the name holds an invisible character (" + Hex(c) + ")";
        return std::nullopt;
      }
      if (IsMark(c) && ++marks > kMaxNameMarks) {
        why = fmt::format("a character of the name carries more than {} marks", kMaxNameMarks);
        return std::nullopt;
      }
      if (emoji || !ShowsNothing(c)) visible = true;
    }
  }
  if (count > kMaxNameCharacters) {
    why = fmt::format("a name has 1 to {} characters", kMaxNameCharacters);
    return std::nullopt;
  }
  if (!visible) {
    why = "the name has no character that shows";
    return std::nullopt;
  }
  const USpoofChecker* spoof = Spoof();
  if (!spoof) {
    why = "the name checker could not be set up";
    return std::nullopt;
  }
  e = U_ZERO_ERROR;
  if (uspoof_check(spoof, shown.data(), static_cast<int32_t>(shown.size()), nullptr, &e) != 0 || U_FAILURE(e)) {
    why = "the name repeats a mark on one character";
    return std::nullopt;
  }

  // The key: width and case folded (NFKC_Casefold), then the confusable skeleton, so that
  // `Alice`, `ａｌｉｃｅ` and `аlice` (Cyrillic а) are `alice`.
  e = U_ZERO_ERROR;
  auto folded = Normalize(unorm2_getNFKCCasefoldInstance(&e), shown);
  if (!folded || U_FAILURE(e)) {
    why = "the name cannot be normalised";
    return std::nullopt;
  }
  e = U_ZERO_ERROR;
  const int32_t n = uspoof_getSkeleton(spoof, 0, folded->data(), static_cast<int32_t>(folded->size()), nullptr, 0, &e);
  U16 skeleton(static_cast<std::size_t>(n), u'\0');
  e = U_ZERO_ERROR;
  uspoof_getSkeleton(spoof, 0, folded->data(), static_cast<int32_t>(folded->size()), skeleton.data(), n, &e);
  if (U_FAILURE(e)) {
    why = "the name cannot be compared";
    return std::nullopt;
  }
  return PlayerName{ToUtf8(shown), ToUtf8(skeleton)};
}
