#pragma once

namespace engine {
class GameObject;
}
class GUIManager;

// Builds the options panel under the canvas, hidden, and hands it to the HUD: the three tabs
// (settings, ranking, about), the OK button, and over them the custom-colour editor with its
// colour picker and rating prompt. Every widget a script may drive has a distinct object name.
void BuildOptionsPanel(engine::GameObject* canvas, GUIManager& gui);
