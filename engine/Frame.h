#pragma once
#include "engine/Color.h"
#include "engine/Drawable.h"
#include "engine/Graphics.h"

namespace engine {

class GameObject;
class Scene;

// Draws the scene's active drawables in hierarchy order: parents before children, siblings in order.
void RenderScene(const Scene& scene, const DrawContext& ctx);
// The same for one subtree.
void RenderTree(const GameObject& root, const DrawContext& ctx);
// One frame of the screen, the same for the window, the page and headless pictures: fits the
// view to the output, clears to the background, draws the scene and presents. Always into the
// screen, whatever target a capture may have bound. Only what changed since the last frame is
// redrawn (Graphics::BeginFrame); false when no pixel changed, and nothing was presented.
bool DrawFrame(Graphics& graphics, const Scene& scene, View2D& view, Color background);

}  // namespace engine
