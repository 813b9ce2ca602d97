#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Texture2D;

// JPEG/PNG files through SDL_image, without a renderer.
bool EncodeJPG(const Texture2D& picture, const std::string& path, int quality);
// Decodes PNG or JPEG bytes into packed RGB; nullopt (logged) for anything else.
std::optional<Texture2D> DecodeImage(const std::vector<std::uint8_t>& bytes);

}  // namespace engine
