// Renderer set-up: a software renderer on a memory surface (headless runs, tests), or the
// window's renderer on the desktop and in the page; the libraries it needs; presenting.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <mutex>
#include <string>

#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Window.h"
#include "engine/graphics/GraphicsImpl.h"
#include "engine/graphics/Sdl.h"

namespace engine {

using graphics::LogSdlError;

namespace {

// SDL_image keeps no count of its users; two Graphics must not unload it under each other.
std::mutex gImageMutex;
int gImageUsers = 0;

void ImageUp() {
  std::lock_guard lock(gImageMutex);
  if (gImageUsers++ == 0) {
    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(wanted) & wanted) != wanted) LogSdlError("Graphics: image codecs", IMG_GetError());
  }
}

void ImageDown() {
  std::lock_guard lock(gImageMutex);
  if (gImageUsers > 0 && --gImageUsers == 0) IMG_Quit();
}

}  // namespace

bool Graphics::Impl::StartLibraries() {
  if (!fontsUp) {
    if (TTF_Init() != 0) {
      LogSdlError("Graphics: cannot start the font library", TTF_GetError());
      return false;
    }
    fontsUp = true;
  }
  if (!imagesUp) {
    ImageUp();
    imagesUp = true;
  }
  return true;
}

void Graphics::Impl::StopLibraries() {
  if (fontsUp) TTF_Quit();
  if (imagesUp) ImageDown();
  fontsUp = imagesUp = false;
}

void Graphics::Impl::DestroyRenderer() {
  text.Clear();
  shapes.Clear();
  scaled.Clear();
  alive.reset();
  current.Clear();
  previous.Clear();
  havePrevious = false;
  canvasStale = true;
  recording = false;
  if (renderer) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  if (surface) SDL_FreeSurface(surface);
  surface = nullptr;
  window = nullptr;
  screenW = screenH = 0;
}

void Graphics::Impl::AfterRendererCreated() {
  alive = std::make_shared<int>(0);
  lastEpoch = -1;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  snapVertices = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  text.KeepPixels(snapVertices);
  UpdateScreenSize();
}

bool Graphics::Impl::CreateOffscreen(int w, int h) {
  if (w <= 0 || h <= 0) {
    Log::Error("Graphics: offscreen size must be positive, got " + std::to_string(w) + "x" + std::to_string(h));
    return false;
  }
  surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    LogSdlError("Graphics: cannot create the offscreen surface", SDL_GetError());
    return false;
  }
  renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    LogSdlError("Graphics: cannot create the software renderer", SDL_GetError());
    SDL_FreeSurface(surface);
    surface = nullptr;
    return false;
  }
  AfterRendererCreated();
  return true;
}

void Graphics::Impl::UpdateScreenSize() {
  if (!renderer) return;
  // With a target bound SDL reports the target's size; keep the last screen size then.
  if (SDL_GetRenderTarget(renderer) != nullptr) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) == 0) {
    screenW = w;
    screenH = h;
  }
}

Graphics::Graphics() : impl_(std::make_unique<Impl>()) {}

Graphics::~Graphics() { Shutdown(); }

Graphics::Graphics(Graphics&&) noexcept = default;
Graphics& Graphics::operator=(Graphics&& other) noexcept {
  if (this != &other) {
    Shutdown();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

bool Graphics::InitOffscreen(int width, int height) {
  Shutdown();
  if (!impl_->StartLibraries()) return false;
  if (!impl_->CreateOffscreen(width, height)) {
    impl_->StopLibraries();
    return false;
  }
  return true;
}

bool Graphics::InitWindow(Window& window) {
  Shutdown();
  auto* win = static_cast<SDL_Window*>(window.Native());
  if (!win) {
    Log::Error("Graphics: the window is not open");
    return false;
  }
  if (!impl_->StartLibraries()) return false;
  Impl& im = *impl_;
  // No vsync: the window loop paces itself, and shows a frame only when its picture changed;
  // waiting for vsync on top of that stalled frames by two or three refreshes.
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__) || defined(__IPHONEOS__)
  const bool software = false;  // a page or a phone composites through its GPU anyway
#else
  // On the desktop the picture is drawn in software into the window's own pixels, and only the
  // areas a frame changed are sent to the screen (not through a GPU texture): a few per cent of
  // a core even where OpenGL itself runs in software, and the headless runner's very pixels.
  // SDL_RENDER_DRIVER chooses another renderer.
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software = !asked || SDL_strcasecmp(asked, "software") == 0;
  if (software) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
#endif
  if (software) im.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!im.renderer) im.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!im.renderer) {
    // Not an error for the game: SDL's own log line says why the GPU path is missing.
    SDL_Log("Graphics: no accelerated renderer (%s), drawing in software", SDL_GetError());
    im.renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!im.renderer) {
    LogSdlError("Graphics: cannot create a renderer for the window", SDL_GetError());
    im.StopLibraries();
    return false;
  }
  im.window = win;
  im.AfterRendererCreated();
  return true;
}

void Graphics::Shutdown() {
  if (!impl_) return;  // moved from
  impl_->DestroyRenderer();
  impl_->StopLibraries();
}

bool Graphics::Ready() const { return impl_ && impl_->renderer; }

bool Graphics::IsOffscreen() const { return impl_ && impl_->surface; }

int Graphics::Width() const {
  impl_->UpdateScreenSize();
  return impl_->screenW;
}

int Graphics::Height() const {
  impl_->UpdateScreenSize();
  return impl_->screenH;
}

void Graphics::Resize(int width, int height) {
  Impl& im = *impl_;
  if (!im.surface) {
    Log::Error("Graphics: only an offscreen output can be resized; a window sizes itself");
    return;
  }
  if (width == im.surface->w && height == im.surface->h) return;
  im.DestroyRenderer();
  im.CreateOffscreen(width, height);
}

std::string Graphics::RendererName() const {
  SDL_RendererInfo info;
  if (!Ready() || SDL_GetRendererInfo(impl_->renderer, &info) != 0 || !info.name) return {};
  return info.name;
}

bool Graphics::Present() {
  if (!Ready()) return false;
  Impl& im = *impl_;
  if (im.window && im.KeepsPicture() && im.snapVertices && im.shownCount > 0) {
    // The software window draws into its own pixels: only what the frame changed is sent. (A
    // GPU canvas that keeps its picture is presented as it is.)
    SDL_RenderFlush(im.renderer);
    SDL_UpdateWindowSurfaceRects(im.window, im.shownAreas.data(), im.shownCount);
    im.shownCount = 0;
  } else if (im.window) {
    SDL_RenderPresent(im.renderer);
  } else {
    SDL_RenderFlush(im.renderer);
  }
  return true;
}

}  // namespace engine
