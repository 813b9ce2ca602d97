#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Texture2D;

// JPEG/PNG files through SDL_image, without a renderer.
bool EncodeJPG(const Texture2D& picture, const std::string& path, int quality);
// Packed RGB rows, top first, as a PNG file: each row Up-filtered, deflated at `level` (1 is the
// fastest; screenshots are big and flat, so it costs little size). False (logged) on failure.
bool WritePNG(const std::uint8_t* rgb, int width, int height, const std::string& path, int level = 1);
// Decodes PNG or JPEG bytes into packed RGB; nullopt (logged) for anything else.
std::optional<Texture2D> DecodeImage(const std::vector<std::uint8_t>& bytes);

}  // namespace engine
