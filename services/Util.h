#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Random.h"

// Image files in the persistent data folder, sprites, degrees, shuffling.
class Util {
 public:
  // "{data folder}/{id}.jpg" at JPEG quality 75, replacing an earlier file. An id that is not a
  // plain file name (a separator, "..") is refused: it would write outside the data folder.
  static bool SaveImage(const std::string& imageID, const engine::Texture2D& texture);
  static std::optional<engine::Texture2D> LoadImage(const std::string& imageID);
  static std::optional<std::vector<std::uint8_t>> LoadImageData(const std::string& imageID);
  static void DeleteImage(const std::string& imageID);
  static std::vector<std::uint8_t> ReadImageAllByte(const std::string& path);
  static std::string ReadImageToString(const std::string& path);  // Base64 of the file
  // A sprite covering the whole picture, centred (null without a renderer).
  static std::shared_ptr<const engine::Texture> CreateSpriteFromTexture(const engine::Texture2D& texture);
  static double Deg2rad(float deg) { return static_cast<double>(deg) * 0.017453292519943295; }

  // Fisher-Yates in place, drawing from the shared generator (so a seeded run repeats).
  template <class T>
  static std::vector<T>& Shuffle(std::vector<T>& listInput) {
    size_t n = listInput.size();
    while (n > 1) {
      size_t k = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(n)));
      T value = std::move(listInput[k]);
      --n;
      listInput[k] = std::move(listInput[n]);
      listInput[n] = std::move(value);
    }
    return listInput;
  }

  static std::string ImagePath(const std::string& imageID);  // "" for a refused id
};

// Network reachability as the device reports it.
class Reachability {
 public:
  static bool ConnectedToInternet();
};
