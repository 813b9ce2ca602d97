#pragma once
#include <nlohmann/json.hpp>

// The replay runner's view of the game: what HARNESS.md lists, as far as the game has it.
nlohmann::ordered_json DumpState();
