/*
 * Decides whether two recorded draw calls, usually from different frames, match: shared fields
 * first, then what their kind adds, reading vertices, indices and text from each call's own frame.
 */
#include "engine/graphics/FrameRecord.h"

#include <cstring>

#include "engine/graphics/Sdl.h"

namespace engine::graphics {

bool SameCommand(const DrawCommand& a, const FrameRecord& ra, const DrawCommand& b, const FrameRecord& rb) {
  // The clip rectangle counts only when clipping is on, so a leftover value in an unclipped call
  // makes no difference.
  if (a.kind != b.kind || a.opaque != b.opaque || a.clipped != b.clipped || !SameColor(a.color, b.color) ||
      !SameRect(a.bounds, b.bounds) || !SameFRect(a.rect, b.rect) || (a.clipped && !SameRect(a.clip, b.clip)))
    return false;
  switch (a.kind) {
    case DrawCommand::Kind::Fill:
    case DrawCommand::Kind::Line:
      return true;
    case DrawCommand::Kind::Copy:
      return a.texture == b.texture && SameRect(a.src, b.src);
    case DrawCommand::Kind::Text:
      // Offsets may differ, since earlier calls shift them; equal counts keep memcmp inside both
      // ranges.
      return a.fontId == b.fontId && a.align == b.align && a.count == b.count &&
             std::memcmp(ra.text.data() + a.first, rb.text.data() + b.first, a.count) == 0;
    case DrawCommand::Kind::Geometry:
      return a.count == b.count && a.indexCount == b.indexCount &&
             std::memcmp(ra.vertices.data() + a.first, rb.vertices.data() + b.first, a.count * sizeof(SDL_Vertex)) == 0 &&
             std::memcmp(ra.indices.data() + a.firstIndex, rb.indices.data() + b.firstIndex, a.indexCount * sizeof(int)) == 0;
  }
  return false;
}

}  // namespace engine::graphics
