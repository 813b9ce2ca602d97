// The picture read back and written as an image file.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Graphics.h"
#include "engine/ImageCodec.h"
#include "engine/Log.h"
#include "engine/graphics/GraphicsImpl.h"
#include "engine/graphics/Sdl.h"

namespace engine {

using graphics::LogSdlError;

// Reads whatever the renderer currently targets, so a bound texture gives its own size and pixels.
// The width and height are set only on success, though the buffer may already have been resized
// when the read fails.
bool Graphics::ReadPixelsRGB(std::vector<std::uint8_t>& out, int& width, int& height) {
  if (!Ready()) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    LogSdlError("Graphics: cannot read the output size", SDL_GetError());
    return false;
  }
  // Rows are packed with no padding, three bytes a pixel: 640x480 takes 921600 bytes at a pitch of
  // 1920. Widening before multiplying keeps a large size from overflowing int.
  out.resize(std::size_t(w) * std::size_t(h) * 3);
  if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGB24, out.data(), w * 3) !=
      0) {
    LogSdlError("Graphics: cannot read pixels", SDL_GetError());
    return false;
  }
  width = w;
  height = h;
  return true;
}

namespace {

// Borrows the pixels; the caller frees the surface before the vector changes.
SDL_Surface* WrapRGB(const std::uint8_t* rgb, int w, int h) {
  // SDL takes a non-const pointer but does not own these pixels, so freeing the surface leaves
  // them alone.
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgb), w, h, 24, w * 3,
                                            SDL_PIXELFORMAT_RGB24);
}

}  // namespace

bool Graphics::SavePNG(const std::string& path) {
  int w = 0, h = 0;
  if (!ReadPixelsRGB(impl_->pixels, w, h)) return false;
  // Our own writer at the fastest level: SDL_image's default level spent two thirds of a
  // screenshot in deflate.
  return WritePNG(impl_->pixels.data(), w, h, path, 1);
}

bool Graphics::SaveJPG(const std::string& path, int quality) {
  int w = 0, h = 0;
  if (!ReadPixelsRGB(impl_->pixels, w, h)) return false;
  return SaveTextureJPG(impl_->pixels, w, h, path, quality);
}

bool Graphics::SaveTextureJPG(const std::vector<std::uint8_t>& rgb, int width, int height,
                              const std::string& path, int quality) {
  // A longer buffer is accepted and its tail ignored; a shorter one would let the encoder read
  // past the end. A 4x2 image needs 24 bytes.
  if (width <= 0 || height <= 0 || rgb.size() < std::size_t(width) * std::size_t(height) * 3) {
    Log::Error("Graphics: " + std::to_string(rgb.size()) + " bytes are not a " +
               std::to_string(width) + "x" + std::to_string(height) + " RGB image");
    return false;
  }
  SDL_Surface* s = WrapRGB(rgb.data(), width, height);
  if (!s) {
    LogSdlError("Graphics: cannot wrap pixels", SDL_GetError());
    return false;
  }
  // Quality is forced into 1 to 100, so 0 becomes 1 and 150 becomes 100.
  const bool ok = IMG_SaveJPG(s, path.c_str(), std::clamp(quality, 1, 100)) == 0;
  if (!ok) LogSdlError("Graphics: cannot write " + path, IMG_GetError());
  // Reached whether or not the write succeeded, so the surface never leaks.
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine
