#pragma once
#include <SDL.h>

#include "engine/graphics/DirtyRects.h"
#include "engine/graphics/FrameRecord.h"

namespace engine::graphics {

// Marks in `dirty` what differs between the previous frame's calls and this one's: both lists
// are walked together, matching equal calls in order; a call with no match marks its pixels.
// Outside the marked areas every pixel is covered by the same calls in the same order, so it is
// unchanged. A call that clipping would change is then marked whole wherever it is marked at all.
void MarkChanges(const FrameRecord& previous, const FrameRecord& current, SDL_Rect screen, DirtyRects& dirty);

// The two frames make the very same calls.
bool SameFrames(const FrameRecord& previous, const FrameRecord& current);

}  // namespace engine::graphics
