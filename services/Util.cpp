/*
 * Keeps images as JPEG files in the persistent data folder and turns decoded pictures into
 * textures for drawing. Saving, loading and deleting by id first go through ImagePath, whose empty
 * result marks a refused id and stops them before any file is touched. LoadImage decodes what
 * LoadImageData fetched through ReadImageAllByte.
 */
#include "services/Util.h"

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "engine/Device.h"
#include "engine/ImageCodec.h"
#include "engine/Log.h"

std::string Util::ImagePath(const std::string& imageID) {
  // The id becomes part of a path, so "cat" is accepted while "a/b" and ".." are not.
  if (imageID.empty() || imageID.find('/') != std::string::npos || imageID.find('\\') != std::string::npos ||
      imageID == "." || imageID == "..") {
    engine::Log::Error("Image id refused (not a plain name): " + imageID);
    return "";
  }
  return engine::Device::PersistentDataPath() + "/" + imageID + ".jpg";
}

bool Util::SaveImage(const std::string& imageID, const engine::Texture2D& texture) {
  std::string path = ImagePath(imageID);
  return !path.empty() && engine::EncodeJPG(texture, path, 75);
}

std::optional<std::vector<std::uint8_t>> Util::LoadImageData(const std::string& imageID) {
  std::string path = ImagePath(imageID);
  // A missing file gives none without an error line; one that exists but cannot be opened is
  // logged and gives an empty list.
  if (path.empty() || !std::filesystem::exists(path)) return std::nullopt;
  return ReadImageAllByte(path);
}

std::optional<engine::Texture2D> Util::LoadImage(const std::string& imageID) {
  auto bytes = LoadImageData(imageID);
  if (!bytes) return std::nullopt;
  return engine::DecodeImage(*bytes);
}

void Util::DeleteImage(const std::string& imageID) {
  std::string path = ImagePath(imageID);
  // Taking an error_code makes remove report a failure here instead of throwing; a file already
  // gone is no error.
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove(path, ignored);
}

std::vector<std::uint8_t> Util::ReadImageAllByte(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    engine::Log::Error("File could not be read: " + path);
    return {};
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[16 * 1024];
  // Appends only the bytes actually read: a 40 KB file arrives as 16, 16 and 8 KB.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

std::string Util::ReadImageToString(const std::string& path) {
  return engine::Device::Base64Encode(ReadImageAllByte(path));
}

std::shared_ptr<const engine::Texture> Util::CreateSpriteFromTexture(const engine::Texture2D& texture) {
  engine::Graphics* g = engine::RenderContext::graphics();
  if (!g || texture.width <= 0 || texture.height <= 0) return nullptr;
  auto sprite = std::make_shared<engine::Texture>(g->CreateTextureRGB(texture.width, texture.height));
  // A texture that could not be made or filled is dropped, so callers get a complete one or null.
  if (!sprite->Valid() || !g->UploadRGB(*sprite, texture.rgb.data(), texture.width, texture.height)) return nullptr;
  return sprite;
}

bool Reachability::ConnectedToInternet() { return engine::Device::ConnectedToInternet(); }
