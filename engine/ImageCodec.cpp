/*
 * Converts between packed 24-bit RGB pixels in memory and image files. JPEG output goes through
 * Graphics, while PNG output has two builds: SDL_image's writer in the browser, and elsewhere a
 * small encoder that filters the rows, deflates them with zlib and wraps the result in PNG chunks.
 * Decoding goes the other way, from encoded bytes through an SDL surface to tightly packed rows.
 * Failures to write are logged and returned as false.
 */
#include "engine/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#ifndef __EMSCRIPTEN__
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Log.h"

namespace engine {

bool EncodeJPG(const Texture2D& picture, const std::string& path, int quality) {
  // Three bytes a pixel with no row padding: a 4 by 2 picture must hold exactly 24 bytes.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
    Log::Error("JPEG not written, the picture is empty: " + path);
    return false;
  }
  return Graphics::SaveTextureJPG(picture.rgb, picture.width, picture.height, path, quality);
}

#ifdef __EMSCRIPTEN__
// The browser build has no zlib of its own; SDL_image's writer serves there.
bool WritePNG(const std::uint8_t* rgb, int width, int height, const std::string& path, int) {
  // The surface borrows the caller's pixels instead of copying them, so freeing it leaves them
  // alone; SDL takes a non-const pointer, hence the cast.
  SDL_Surface* s = rgb && width > 0 && height > 0
                       ? SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgb), width, height, 24,
                                                            width * 3, SDL_PIXELFORMAT_RGB24)
                       : nullptr;
  const bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) Log::Error("PNG could not be written: " + path);
  if (s) SDL_FreeSurface(s);
  return ok;
}
#else
namespace {

// PNG stores its integers most significant byte first.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// Appends one chunk: length, four-letter type, data, CRC. The length counts the data alone, but
// the CRC covers type and data, so `start` is taken after the length is written.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  PutU32(out, std::uint32_t(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  PutU32(out, std::uint32_t(crc32(0L, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

bool WritePNG(const std::uint8_t* rgb, int width, int height, const std::string& path, int level) {
  if (!rgb || width <= 0 || height <= 0) {
    Log::Error("PNG not written, the picture is empty: " + path);
    return false;
  }
  const std::size_t stride = std::size_t(width) * 3;
  // Filter "Up" (each byte less the one above): the flat areas of the picture become zero runs.
  std::vector<std::uint8_t> filtered((stride + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = filtered.data() + std::size_t(y) * (stride + 1);
    const std::uint8_t* cur = rgb + std::size_t(y) * stride;
    // Each row starts with its filter type. The first row has none above it and is stored raw as
    // type 0; the others are type 2. The subtraction wraps modulo 256, so 10 under 250 is stored
    // as 16 and a decoder adds it back.
    row[0] = y == 0 ? 0 : 2;
    if (y == 0) {
      std::memcpy(row + 1, cur, stride);
    } else {
      const std::uint8_t* up = cur - stride;
      for (std::size_t i = 0; i < stride; ++i) row[1 + i] = std::uint8_t(cur[i] - up[i]);
    }
  }
  // Goes in as the buffer's capacity and comes back as the compressed length. `packed` keeps its
  // larger size, so only `packedSize` says how much of it to write.
  uLongf packedSize = compressBound(uLong(filtered.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), std::clamp(level, 1, 9)) != Z_OK) {
    Log::Error("PNG not written, the pixels could not be compressed: " + path);
    return false;
  }
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.reserve(packedSize + 64);
  std::uint8_t header[13] = {};
  // Big-endian again: a width of 640 becomes 0, 0, 2, 128.
  for (int i = 0; i < 4; ++i) {
    header[i] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * i));
    header[4 + i] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
  }
  header[8] = 8;  // bits a channel
  header[9] = 2;  // RGB
  Chunk(file, "IHDR", header, sizeof header);
  Chunk(file, "IDAT", packed.data(), packedSize);
  Chunk(file, "IEND", nullptr, 0);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
  // Flushing here brings out a late write error, such as a full disk, while it can still be
  // reported; the result of fclose is discarded.
  if (!out || std::fwrite(file.data(), 1, file.size(), out.get()) != file.size() || std::fflush(out.get()) != 0) {
    Log::Error("PNG could not be written: " + path);
    return false;
  }
  return true;
}
#endif

std::optional<Texture2D> DecodeImage(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands `rw` over to SDL_image, which closes it even when decoding fails.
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
  // Copied row by row because a surface may pad its rows: 5 pixels take 15 bytes, but the pitch
  // can be 16.
  for (int y = 0; y < rgb->h; ++y)
    std::memcpy(picture.rgb.data() + static_cast<size_t>(y) * rgb->w * 3, src + static_cast<size_t>(y) * rgb->pitch,
                static_cast<size_t>(rgb->w) * 3);
  SDL_FreeSurface(rgb);
  return picture;
}

}  // namespace engine
