#pragma once
#include <optional>
#include <string>

// A name as players will read it on the boards, and the key two names that read alike share.
struct PlayerName {
  std::string shown;  // NFC, without blanks at either end
  std::string key;    // the UTS #39 confusable skeleton of its NFKC case fold
};

// Names of 1 to kMaxCharacters user-perceived characters (grapheme clusters) of any script, at
// most kMaxBytes of UTF-8; no control, format, direction, unassigned or invisible characters
// (default-ignorables are allowed only inside a recommended emoji sequence), no character
// stacked with more than kMaxMarks marks, and at least one character that shows. All of it on
// ICU's data. Nothing with the reason when refused.
std::optional<PlayerName> CheckPlayerName(const std::string& name, std::string& why);

inline constexpr int kMaxNameCharacters = 16;
inline constexpr std::size_t kMaxNameBytes = 128;
inline constexpr int kMaxNameMarks = 4;
