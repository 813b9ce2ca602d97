#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Drawable.h"
#include "engine/Graphics.h"
#include "engine/Ref.h"

namespace engine {

class GameObject;

// The renderer and design view the game draws with; set by the driver (window or headless).
class RenderContext {
 public:
  static void Set(Graphics* graphics, View2D view) {
    graphics_ = graphics;
    view_ = view;
  }
  static Graphics* graphics() { return graphics_; }
  static View2D view();  // fitted to the current output size

 private:
  static inline Graphics* graphics_ = nullptr;
  static inline View2D view_{};
};

// An off-screen image a camera can render into, and the active render target: the picture
// that reading pixels copies from. Making one active never changes where frames are drawn.
class RenderTexture {
 public:
  static std::shared_ptr<Texture> Create(int width, int height);  // null without a renderer
  static void active(std::shared_ptr<Texture> target);
  static const std::shared_ptr<Texture>& active() { return active_; }

 private:
  static inline std::shared_ptr<Texture> active_;
};

// A CPU-side RGB picture with a GPU copy: what reading pixels from a render target produces.
struct Texture2D {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top first, 3 bytes a pixel
  // Copies the active render target (or the screen) into this picture and uploads it.
  bool ReadPixels();
};

// Renders the scene (or one subtree) once into its target, or the screen when it has none.
class Camera : public Component {
 public:
  std::shared_ptr<Texture> targetTexture;
  Ref<GameObject> subject;  // null: the whole scene
  bool clear = true;
  Color background{0.f, 0.f, 0.f, 1.f};
  bool Render();

  // --- Projection: what fitting components read and set. Drawing maps the design view and
  // does not depend on these. The camera's position is its object's position.
  bool orthographic = true;
  float orthographicSize = 5.f;  // half the visible height, world units
  float fieldOfView = 60.f;      // vertical, degrees (perspective)
  // Width over height of what it renders into: its target, else the screen.
  float aspect() const;
  // --- end of projection
};

}  // namespace engine
