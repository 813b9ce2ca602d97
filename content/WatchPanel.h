#pragma once
#include "engine/GameObject.h"

// The watch box on the leaderboard's LCD (under `top`), its controller on `holder`.
void BuildWatchBox(engine::GameObject* top, engine::GameObject* holder);
