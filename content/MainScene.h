#pragma once

namespace engine {
class Scene;
class Graphics;
}  // namespace engine

// Builds the game's one scene: the console, the LCD panel and its widgets, the board containers
// and the controllers, wired the way a scene file would wire them. `graphics` may be null for
// logic-only runs (nothing is drawn then).
void BuildMainScene(engine::Scene& scene, engine::Graphics* graphics);

// Registers the templates the game loads by path (cells, pieces).
void RegisterTemplates();
