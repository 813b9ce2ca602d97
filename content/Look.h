#pragma once
#include "engine/Color.h"

// The LCD handheld's palette and the design canvas.
namespace look {
inline constexpr float kDesignWidth = 720.f;
inline constexpr float kDesignHeight = 1280.f;

inline constexpr engine::Color kPanel = engine::FromRGBA8(0x9E, 0xAD, 0x86);
inline constexpr engine::Color kInk = engine::FromRGBA8(0x17, 0x1C, 0x14);
inline constexpr engine::Color kBezel = engine::FromRGBA8(0x1C, 0x23, 0x2E);
inline constexpr engine::Color kBezelText = engine::FromRGBA8(0xE4, 0xE8, 0xEC);
inline constexpr engine::Color kButtonSmall = engine::FromRGBA8(0xEE, 0xF0, 0xF2);
inline constexpr engine::Color kButtonBig = engine::FromRGBA8(0xF4, 0xC8, 0x40);
inline constexpr engine::Color kButtonShine = engine::FromRGBA8(0xFF, 0xE4, 0x8A);
inline constexpr engine::Color kButtonLabel = engine::FromRGBA8(0xF2, 0xF4, 0xF6);
inline constexpr engine::Color kBodyTop = engine::FromRGBA8(0x39, 0xA0, 0xD0);
inline constexpr engine::Color kBodyBottom = engine::FromRGBA8(0x1C, 0x4E, 0x8E);

// Unlit LCD positions stay faintly visible.
inline constexpr engine::Color kBackdropCell{1.f, 1.f, 1.f, 0.16f};

// One board cell is 0.25 scene units; the board containers scale that to 30 design pixels.
inline constexpr float kCellPixels = 30.f;
inline constexpr float kBoardScale = kCellPixels / 0.25f;
}  // namespace look
