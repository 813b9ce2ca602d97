#pragma once
#include "app/Options.h"

// The game in a desktop window: real clock, frame cap, redraw only when the picture changed.
int RunWindowed(const Options& options);
