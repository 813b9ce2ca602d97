// The floor of the browser benchmark: the least an SDL2 page built with the same emscripten and
// the same SDL can be. One colour, drawn each animation frame; the first one is marked.
#include <SDL.h>
#include <emscripten.h>

static SDL_Renderer* renderer;
static int frames;

static void Frame(void) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_SetRenderDrawColor(renderer, 0x1c, 0x4e, 0x8e, 0xff);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  if (frames++ == 0) EM_ASM(Module.stackwellFirstFrame = performance.now(); performance.mark("stackwell:first-frame"););
}

int main(void) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("floor", 0, 0, 390, 844, SDL_WINDOW_RESIZABLE);
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer) return 1;
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}
