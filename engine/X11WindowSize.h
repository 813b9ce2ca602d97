#pragma once

struct SDL_Window;

namespace engine {

// The X window's size as the X server has it, into w and h; false (both left alone) when the
// window is not an X11 one or the build has no X11.
bool X11WindowSize(SDL_Window* window, int& w, int& h);

}  // namespace engine
