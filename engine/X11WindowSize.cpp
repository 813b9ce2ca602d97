/*
 * Gets a window's size by asking the X server rather than SDL; without STACKWELL_X11 it compiles
 * to a plain refusal.
 */
#include "engine/X11WindowSize.h"

#include <SDL.h>

#ifdef STACKWELL_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace engine {

bool X11WindowSize(SDL_Window* window, int& w, int& h) {
#ifdef STACKWELL_X11
  SDL_SysWMinfo info;
  // SDL reads this version to learn which struct layout the caller was built with, so it must be
  // set before the query.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Window root;
  int x = 0, y = 0;
  unsigned int gw = 0, gh = 0, border = 0, depth = 0;
  XSync(info.info.x11.display, False);  // the answer to requests already made
  if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &gw, &gh, &border, &depth) ||
      gw == 0 || gh == 0)
    return false;
  w = int(gw);
  h = int(gh);
  return true;
#else
  (void)window, (void)w, (void)h;
  return false;
#endif
}

}  // namespace engine
