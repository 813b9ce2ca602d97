#pragma once

namespace engine {
class Scene;
class Graphics;
}  // namespace engine

// Builds the game's one scene: the console, the LCD panel and its widgets, the board containers
// and the controllers, wired the way a scene file would wire them. `graphics` may be null for
// logic-only runs (nothing is drawn then). `sounds` Later leaves the sound tables empty for the
// caller to fill with LoadSounds (content/Sounds.h) before the first sound is due.
enum class Sounds { Now, Later };
void BuildMainScene(engine::Scene& scene, engine::Graphics* graphics, Sounds sounds = Sounds::Now);

// Registers the templates the game loads by path (cells, pieces).
void RegisterTemplates();
