#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "engine/Prefs.h"
#include "services/GameConfig.h"

// Every key the game keeps in the store, with its type and the default a read passes.
// The names are the stored format: an existing store is read with exactly these strings.
struct StoreKey {
  enum class Type { Int, Float, String };
  const char* name;
  Type type;
  int intDefault = 0;
  float floatDefault = 0.f;
  const char* stringDefault = "";
  // "UserName": the default is the leaderboard's signed-in name, else "Player".
  bool defaultFromLeaderboard = false;
};

namespace store_keys {
using T = StoreKey::Type;
inline constexpr StoreKey Level{"Level", T::Int, 0};
inline constexpr StoreKey LevelSpeed{"LevelSpeed", T::Int, 1};
inline constexpr StoreKey HighScore{"HightScore", T::Int, 0};
inline constexpr StoreKey AutoLevelUp{"AutoLevelUp", T::Int, 1};
inline constexpr StoreKey Vibrate{"Vibrate", T::Int, 0};
inline constexpr StoreKey QuickDown{"QuickDown", T::Int, 0};
inline constexpr StoreKey Gesture{"Gesture", T::Int, 0};
inline constexpr StoreKey SkinID{"SkinID", T::Int, 0};
inline constexpr StoreKey TopColor{GameConfig::TOP_COLOR_KEY_SAVE, T::String, 0, 0.f, "66C6DAFF"};
inline constexpr StoreKey BottomColor{GameConfig::BOTTOM_COLOR_KEY_SAVE, T::String, 0, 0.f, "195611FF"};
inline constexpr StoreKey TableData{GameConfig::TABLE_DATA_KEY_SAVE, T::String, 0, 0.f, ""};
inline constexpr StoreKey RankingData{GameConfig::RANKING_DATA_KEY_SAVE, T::String, 0, 0.f, ""};
inline constexpr StoreKey UserName{GameConfig::NAME_KEY_SAVE, T::String, 0, 0.f, "Player", true};
inline constexpr StoreKey BGMVolume{"BGMVolume", T::Float, 0, 0.7f};
// Written with every change of the sound switch and never read back; 0.6 is the most it holds.
inline constexpr StoreKey SFXVolume{"SFXVolume", T::Float, 0, 0.6f};
inline constexpr StoreKey LanguageId{"LanguageId", T::Int, -1};
inline constexpr StoreKey EnableRatingToUnlockCustomTheme{GameConfig::ENABLE_RATING_TO_UNLOCK_CUSTOM_THEME, T::Int, 0};
inline constexpr StoreKey AppLaunchCount{GameConfig::APP_LAUNCH_COUNT_KEY_SAVE, T::Int, 0};
inline constexpr StoreKey RateStatus{GameConfig::RATE_STATUS_KEY_SAVE, T::Int, 0};
inline constexpr StoreKey UnlockCustomTheme{GameConfig::UNLOCK_CUSTOM_THEME_KEY_SAVE, T::Int, 0};

// Where a saved game or ranking that could not be read is kept, so a damaged text is never lost.
inline constexpr StoreKey TableDataDamaged{"TableDataDamaged", T::String, 0, 0.f, ""};
inline constexpr StoreKey RankingDataDamaged{"RankingDataDamaged", T::String, 0, 0.f, ""};

inline constexpr std::array<StoreKey, 22> kAll{
    Level,     LevelSpeed, HighScore, AutoLevelUp, Vibrate,    QuickDown,
    Gesture,   SkinID,     TopColor,   BottomColor, TableData,  RankingData,
    UserName,  BGMVolume,  SFXVolume,  LanguageId,  EnableRatingToUnlockCustomTheme,
    AppLaunchCount, RateStatus, UnlockCustomTheme, TableDataDamaged, RankingDataDamaged,
};
}  // namespace store_keys

// The whole table, in its documented order.
std::span<const StoreKey> StoreKeys();
// Null for a name the game does not use.
const StoreKey* FindStoreKey(std::string_view name);

// Reads through the current store with the key's own default (a read of another type's key
// still answers with that default). Every call reads the store; nothing is cached.
int ReadInt(const StoreKey& key);
float ReadFloat(const StoreKey& key);
std::string ReadString(const StoreKey& key);
// The default a string read passes ("UserName" asks the leaderboard service each time).
std::string StringDefault(const StoreKey& key);
