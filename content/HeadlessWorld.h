#pragma once
#include <memory>
#include <string>

namespace engine {
class Graphics;
}

// The process-wide state a headless run of the scene starts from, and puts back when it is
// over: screen size, clocks, routines, store, silent sound, recorded device calls. Tests and
// benchmarks that build the scene open one before and close it after.
namespace headless_world {

void Open(const std::string& store = ":memory:", int width = 720, int height = 1280);
// Drops the drawing (if any) first, then everything Open set up and what the scene left behind.
void Close(std::unique_ptr<engine::Graphics>& graphics);

}  // namespace headless_world
