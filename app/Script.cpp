/*
 * Cuts a replay script into commands and arguments, keeping each line's number for later error
 * messages. ReadScript loads the file and is the only one that reports an error; ParseScript
 * accepts any text.
 */
#include "app/Script.h"

#include <limits>

#include "engine/Quoted.h"
#include "engine/RegularFile.h"

namespace {
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<std::vector<ScriptLine>> ReadScript(const std::string& path, std::string& error) {
  std::string text, why;
  if (engine::ReadRegularFile(path, std::numeric_limits<std::size_t>::max(), text, why) != engine::FileRead::Read) {
    error = "--script " + engine::Printable(path, engine::kQuotedPathLimit) + " " + why;
    return std::nullopt;
  }
  return ParseScript(text);
}

std::vector<ScriptLine> ParseScript(std::string_view text) {
  std::vector<ScriptLine> lines;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without '\n' this lands past the end, which also stops the loop.
    pos = end + 1;
    // Counted before blank lines are dropped, so the numbers match an editor's.
    ++number;
    // A # cuts the line even inside a word: "frames 5#x" keeps "frames 5".
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    ScriptLine parsed;
    parsed.number = number;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && Blank(line[i])) ++i;
      size_t start = i;
      while (i < line.size() && !Blank(line[i])) ++i;
      // Only blanks were left, so there is no word to add.
      if (i == start) break;
      std::string word(line.substr(start, i - start));
      if (parsed.command.empty())
        parsed.command = std::move(word);
      else
        parsed.args.push_back(std::move(word));
    }
    if (!parsed.command.empty()) lines.push_back(std::move(parsed));
  }
  return lines;
}
