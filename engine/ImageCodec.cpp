#include "engine/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Log.h"

namespace engine {

bool EncodeJPG(const Texture2D& picture, const std::string& path, int quality) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
    Log::Error("JPEG not written, the picture is empty: " + path);
    return false;
  }
  return Graphics::SaveTextureJPG(picture.rgb, picture.width, picture.height, path, quality);
}

std::optional<Texture2D> DecodeImage(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!loaded) {
    Log::Error(std::string("Image could not be decoded: ") + IMG_GetError());
    return std::nullopt;
  }
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) {
    Log::Error(std::string("Image could not be converted: ") + SDL_GetError());
    return std::nullopt;
  }
  Texture2D picture;
  picture.width = rgb->w;
  picture.height = rgb->h;
  picture.rgb.resize(static_cast<size_t>(rgb->w) * rgb->h * 3);
  const auto* src = static_cast<const std::uint8_t*>(rgb->pixels);
  for (int y = 0; y < rgb->h; ++y)
    std::memcpy(picture.rgb.data() + static_cast<size_t>(y) * rgb->w * 3, src + static_cast<size_t>(y) * rgb->pitch,
                static_cast<size_t>(rgb->w) * 3);
  SDL_FreeSurface(rgb);
  return picture;
}

}  // namespace engine
