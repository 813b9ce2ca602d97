#pragma once
#include "app/Options.h"

// Runs the game with no window: a fixed 1/60 s step, input from a script. Returns the exit status.
int RunHeadless(const Options& options);
