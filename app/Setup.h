#pragma once
#include <optional>
#include <string>

#include "app/Options.h"

// The arguments the window and the replay runner share, checked without touching anything:
// false with `error` filled when one is wrong.
bool CheckCommonOptions(const Options& options, std::string& error);

// Set-up shared by the window and the replay runner: data folder, store, settings from the
// command line (checked first). False with `error` filled when an argument is wrong.
bool ApplyCommonOptions(const Options& options, std::string& error);

// Writes KEY=VALUE into the store with the key's own type; unknown keys and wrong types fail.
bool SetStoreKey(const std::string& assignment, std::string& error);

std::optional<long long> ParseInt(const std::string& text);
std::optional<double> ParseDouble(const std::string& text);
// A finite number a float holds (converting a larger double to float is undefined).
std::optional<float> ParseFloat(const std::string& text);
