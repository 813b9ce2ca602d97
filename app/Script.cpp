#include "app/Script.h"

#include <fstream>
#include <sstream>

std::optional<std::vector<ScriptLine>> ReadScript(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  std::vector<ScriptLine> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    ScriptLine line;
    line.number = number;
    if (!(words >> line.command)) continue;
    for (std::string w; words >> w;) line.args.push_back(w);
    lines.push_back(std::move(line));
  }
  return lines;
}
