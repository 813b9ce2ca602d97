/*
 * Compares two recorded frames and turns their differences into areas to redraw. MarkChanges walks
 * both command lists with a bounded look-ahead, marking the bounds of unmatched calls from either
 * frame, then widens the areas around atomic calls they would cut, falling back to the whole
 * screen. SameFrames is a plain pairwise test without resynchronising.
 */
#include "engine/graphics/FrameDiff.h"

#include <cstddef>
#include <vector>

namespace engine::graphics {

void MarkChanges(const FrameRecord& previous, const FrameRecord& current, SDL_Rect screen, DirtyRects& dirty) {
  const std::vector<DrawCommand>& p = previous.commands;
  const std::vector<DrawCommand>& c = current.commands;
  auto same = [&](std::size_t i, std::size_t j) { return SameCommand(p[i], previous, c[j], current); };
  auto whole = [&] { return dirty.size() == 1 && Inside(screen, dirty[0]); };
  constexpr std::size_t kLookAhead = 64;
  std::size_t i = 0, j = 0;
  while (i < p.size() && j < c.size() && !whole()) {
    if (same(i, j)) {
      ++i, ++j;
      continue;
    }
    bool synced = false;
    for (std::size_t k = 1; k <= kLookAhead && !synced; ++k) {
      // With A B before and A X B now, old B first meets X; at k = 1 it equals the new B, so only
      // X is marked and the walk resumes at B.
      if (j + k < c.size() && same(i, j + k)) {  // calls added
        for (std::size_t q = j; q < j + k; ++q) dirty.Add(c[q].bounds);
        j += k;
        synced = true;
      } else if (i + k < p.size() && same(i + k, j)) {  // calls gone
        for (std::size_t q = i; q < i + k; ++q) dirty.Add(p[q].bounds);
        i += k;
        synced = true;
      }
    }
    if (!synced) {
      dirty.Add(p[i++].bounds);
      dirty.Add(c[j++].bounds);
    }
  }
  for (; i < p.size(); ++i) dirty.Add(p[i].bounds);
  for (; j < c.size(); ++j) dirty.Add(c[j].bounds);
  // A call that clipping would change is redrawn whole wherever it is redrawn at all.
  for (int pass = 0;; ++pass) {
    bool grew = false;
    for (const DrawCommand& cmd : c) {
      if (!cmd.atomic) continue;
      for (std::size_t d = 0; d < dirty.size(); ++d) {
        SDL_Rect overlap;
        if (Intersect(dirty[d], cmd.bounds, overlap) && !Inside(cmd.bounds, dirty[d])) {
          dirty.Add(cmd.bounds);
          grew = true;
          // Add may have merged and moved the rects, so d no longer holds; the next pass tests the
          // calls against the grown areas.
          break;
        }
      }
    }
    if (!grew) break;
    if (pass == 16) {
      dirty.Clear();
      dirty.Add(screen);
      break;
    }
  }
}

bool SameFrames(const FrameRecord& previous, const FrameRecord& current) {
  if (previous.commands.size() != current.commands.size()) return false;
  for (std::size_t i = 0; i < current.commands.size(); ++i)
    if (!SameCommand(previous.commands[i], previous, current.commands[i], current)) return false;
  return true;
}

}  // namespace engine::graphics
