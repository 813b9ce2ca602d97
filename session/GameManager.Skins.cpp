// Skins: the built-in colour pairs, the player's own pair, and the shared material they colour.
#include <algorithm>

#include "engine/Prefs.h"
#include "services/UtilExtension.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"
#include "session/StoreKeys.h"

namespace {
engine::Prefs& Store() { return engine::Prefs::Current(); }

// Top and bottom colour of skins 0..10, as the texts they have always been written in.
constexpr const char* kTopTexts[] = {"35A0CBFF", "DA6686FF", "FFB180FF", "62D85EFF", "CACA6BFF", "F46D6DFF",
                                     "726776FF", "49D5CDFF", "CA64DDFF", "DDE3DDFF", "D3CC30FF"};
constexpr const char* kBottomTexts[] = {"215D9AFF", "D2345FFF", "CC692AFF", "256F22FF", "9B9C26FF", "9E2222FF",
                                        "312C35FF", "2DADA7FF", "7F0A9FFF", "2F4A49FF", "2DB5AFFF"};
static_assert(std::size(kTopTexts) == std::size(kBottomTexts));

// A custom colour as stored; empty text (never written by the game) falls back to a built-in
// pair, or for the custom skin to the default custom colour.
engine::Color ReadCustom(const StoreKey& key, const std::vector<Color32>& builtIn, int skin) {
  std::string text = ReadString(key);
  if (!text.empty()) return UtilExtension::HexToColor(text);
  if (skin > static_cast<int>(builtIn.size()) - 1) return UtilExtension::HexToColor(key.stringDefault);
  return ToColor(builtIn[static_cast<size_t>(std::clamp(skin, 0, static_cast<int>(builtIn.size()) - 1))]);
}
}  // namespace

std::vector<Color32> GameManager::BuiltInSkinColors(bool top) {
  std::vector<Color32> colors;
  for (const char* text : top ? kTopTexts : kBottomTexts) colors.push_back(ToColor32(UtilExtension::HexToColor(text)));
  return colors;
}

void GameManager::SetSkinColor(const char* property, engine::Color value) {
  if (skinMaterial) skinMaterial->SetColor(property, value);
}

int GameManager::SkinID() const { return ReadInt(store_keys::SkinID); }

void GameManager::SkinID(int value) {
  // Stored as written: the clamp below is only for the lookup.
  Store().SetInt(store_keys::SkinID.name, value);
  const int last = static_cast<int>(topColor.size()) - 1;
  if (value > last) {
    SetSkinColor(kTopColorProperty, TopColor());
    SetSkinColor(kBottomColorProperty, BottomColor());
    return;
  }
  const auto i = static_cast<size_t>(std::clamp(value, 0, last));
  SetSkinColor(kTopColorProperty, ToColor(topColor[i]));
  SetSkinColor(kBottomColorProperty, ToColor(bottomColor[i]));
}

engine::Color GameManager::TopColor() const { return ReadCustom(store_keys::TopColor, topColor, SkinID()); }

void GameManager::TopColor(engine::Color value) {
  Store().SetString(store_keys::TopColor.name, UtilExtension::ColorToHex(ToColor32(value)));
  SetSkinColor(kTopColorProperty, value);
}

engine::Color GameManager::BottomColor() const {
  return ReadCustom(store_keys::BottomColor, bottomColor, SkinID());
}

void GameManager::BottomColor(engine::Color value) {
  Store().SetString(store_keys::BottomColor.name, UtilExtension::ColorToHex(ToColor32(value)));
  SetSkinColor(kBottomColorProperty, value);
}
