#pragma once

namespace engine {

// The output's size in pixels, as the driver last reported it.
class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static void Set(int w, int h) {
    width_ = w > 0 ? w : 1;
    height_ = h > 0 ? h : 1;
  }
  // Output pixels per CSS pixel (window point): the device pixel ratio; 1 where unknown.
  static float pixelRatio() { return pixelRatio_; }
  static void SetPixelRatio(float r) { pixelRatio_ = r > 0.f ? r : 1.f; }

 private:
  static inline int width_ = 720;
  static inline int height_ = 1280;
  static inline float pixelRatio_ = 1.f;
};

}  // namespace engine
