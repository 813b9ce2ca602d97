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

 private:
  static inline int width_ = 720;
  static inline int height_ = 1280;
};

}  // namespace engine
