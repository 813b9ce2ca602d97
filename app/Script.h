#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a replay script, split into its command and arguments.
struct ScriptLine {
  int number = 0;
  std::string command;
  std::vector<std::string> args;
};

// Reads a script file; comments and blank lines dropped. On failure, `error` names the file and line.
std::optional<std::vector<ScriptLine>> ReadScript(const std::string& path, std::string& error);

// The same for a script's text: lines end at '\n' (a trailing '\r' is blank space), words are
// separated by blank space. The commands are checked when they run, not here.
std::vector<ScriptLine> ParseScript(std::string_view text);
