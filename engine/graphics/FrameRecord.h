#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Graphics.h"

namespace engine::graphics {

// One recorded draw call of a kept-picture frame. Geometry and text point into the frame's own
// vertex, index and byte stores, so two frames' calls compare by value.
struct DrawCommand {
  enum class Kind : std::uint8_t { Fill, Geometry, Line, Copy, Text };
  Kind kind = Kind::Fill;
  bool opaque = false;   // drawn without blending
  bool clipped = false;  // `clip` applies
  bool atomic = false;   // changes when clipped (scaled copies, lines): redrawn whole or not at all
  SDL_Color color{};
  SDL_Rect clip{};
  SDL_FRect rect{};       // fill rect, copy destination, line ends (x, y, x2, y2), text left/top
  SDL_Rect src{};         // copy
  SDL_Texture* texture = nullptr;
  const Font* font = nullptr;
  std::uint64_t fontId = 0;
  int align = 0;
  std::uint32_t first = 0, count = 0;            // vertices, or text bytes
  std::uint32_t firstIndex = 0, indexCount = 0;  // geometry
  SDL_Rect bounds{};  // every pixel the call can touch
};

// A frame's draw calls in order, with the stores they point into.
struct FrameRecord {
  std::vector<DrawCommand> commands;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::string text;
  void Clear() {
    commands.clear();
    vertices.clear();
    indices.clear();
    text.clear();
  }
};

// The two calls draw the same pixels (each read against its own frame's stores).
bool SameCommand(const DrawCommand& a, const FrameRecord& ra, const DrawCommand& b, const FrameRecord& rb);

}  // namespace engine::graphics
