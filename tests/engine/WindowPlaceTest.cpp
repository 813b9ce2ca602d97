#include <gtest/gtest.h>

#include <vector>

#include "engine/Window.h"

namespace {

using Rect = engine::Window::Rect;

// A remembered window opens where it was, kept on the screens present: moved onto the screen it
// overlaps most and cut to its size; on no screen at all (one unplugged since), it is centred.
TEST(WindowPlace, ARememberedPlaceIsKeptOnTheScreensPresent) {
  const std::vector<Rect> one = {{0, 0, 1920, 1040}};
  const std::vector<Rect> two = {{0, 0, 1920, 1040}, {1920, 0, 1280, 984}};
  struct Case {
    const char* what;
    std::vector<Rect> screens;
    Rect wanted;
    bool kept;
    Rect opened;
  };
  const Case cases[] = {
      {"where it was", one, {300, 200, 360, 640}, true, {300, 200, 360, 640}},
      {"half off the right", one, {1800, 100, 360, 640}, true, {1560, 100, 360, 640}},
      {"above the top", one, {100, -50, 360, 640}, true, {100, 0, 360, 640}},
      {"taller than the screen", one, {10, 10, 400, 1400}, true, {10, 0, 400, 1040}},
      {"on the second screen", two, {2200, 100, 720, 1280}, true, {2200, 0, 720, 984}},
      {"mostly on the second", two, {1800, 50, 400, 400}, true, {1920, 50, 400, 400}},
      {"the second screen is gone", one, {2200, 100, 360, 640}, false, {2200, 100, 360, 640}},
      {"no screen", {}, {0, 0, 360, 640}, false, {0, 0, 360, 640}},
  };
  for (const Case& c : cases) {
    Rect r = c.wanted;
    EXPECT_EQ(engine::Window::FitToScreens(r, c.screens), c.kept) << c.what;
    EXPECT_EQ(r, c.opened) << c.what << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

}  // namespace
