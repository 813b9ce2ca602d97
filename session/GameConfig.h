#pragma once
// The game's constants and addresses are shared with the services that call out.
#include "services/GameConfig.h"
