#pragma once
// The recorded corpus (tests/rules/corpus/games.txt, written by tests/corpus/RecordCorpus.cpp):
// a line a game, "score frames ok well base64", lines starting with '#' are comments.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "replay/ReplayVerifier.h"

struct RecordedGame {
  int line = 0;  // in the file, from 1
  int score = 0;
  uint64_t frames = 0;
  bool ok = false;   // verified then
  std::string well;  // the final well, as WellText writes it
  std::string base64;
  std::optional<GameReplay> replay;  // none when the line does not decode (`why` says why)
  std::string why;
};

// Every game of the file, in its order; none for a file that cannot be read.
inline std::vector<RecordedGame> ReadCorpus(const char* path) {
  std::vector<RecordedGame> games;
  std::ifstream file(path);
  std::string text;
  int line = 0;
  while (std::getline(file, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream in(text);
    RecordedGame g;
    g.line = line;
    int ok = 0;
    in >> g.score >> g.frames >> ok >> g.well >> g.base64;
    g.ok = ok == 1;
    auto bytes = Base64Decode(g.base64);
    if (!bytes) g.why = "not Base64";
    else g.replay = DecodeReplay(*bytes, ReplayLimits{}, g.why);
    games.push_back(std::move(g));
  }
  return games;
}

// A well of 20 rows of 10 cells as the corpus writes it: three hex digits a row.
inline std::string WellText(const std::array<uint16_t, 20>& well) {
  std::string text;
  char buf[8];
  for (uint16_t row : well) {
    std::snprintf(buf, sizeof buf, "%03x", static_cast<unsigned>(row & 0x3ff));
    text += buf;
  }
  return text;
}
