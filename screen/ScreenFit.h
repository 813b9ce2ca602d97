#pragma once
#include "engine/Color.h"

// Where the console goes on a screen of any shape. The design (720 x 1280 units) is fitted whole
// and centred; a banner strip along the bottom is kept clear; on screens taller than the design
// the console moves up to the top (the status bar keeps a margin) and the pad and rotate key grow
// and move down into the room below, where the thumbs are. A short wide screen (a phone held
// sideways) is a handheld turned on its side: the LCD fills the height in the middle, the pad
// and two small keys stand left of it, the rotate key and three small keys right of it.
struct ScreenFit {
  // The console's roots are scaled by `scale` and moved by `offset` (design units, y up).
  float scale = 1.f;
  engine::Vec2 offset{};
  // The pad and the rotate key: scaled about their own centres, then moved down (design units).
  float padScale = 1.f;
  float padDrop = 0.f;

  // Sideways only: each group of keys is scaled by `keyScale` about its design point `pivot` and
  // put at `target` (the console's canvas units, y up).
  struct Move {
    engine::Vec2 pivot{}, target{};
    friend bool operator==(const Move&, const Move&) = default;
  };
  bool sideways = false;
  float keyScale = 1.f;
  Move pad, rotate, smallLeft, smallRight;
  // Sideways only: the panels over the whole screen (options, leaderboard) and the shared
  // picture's card are scaled by this and moved by that, so they stand where the console shown
  // whole would have them.
  float panelScale = 1.f;
  engine::Vec2 panelOffset{};
  friend bool operator==(const ScreenFit&, const ScreenFit&) = default;

  static constexpr float kDesignWidth = 720.f, kDesignHeight = 1280.f;
  // Kept free above the console on tall screens, with the body's own top above the bezel: a
  // phone's status bar.
  static constexpr float kTopMargin = 24.f;
  // How much the pad may grow, and over how much spare height it reaches that.
  static constexpr float kPadGrowth = 0.15f, kPadGrowthRoom = 800.f;
  // The share of the spare height the pad moves down by.
  static constexpr float kPadDropShare = 0.7f;
  // Shorter than this (CSS pixels) and wider than tall: the sideways layout.
  static constexpr float kShortHeight = 500.f;

  // `stripPixels`: the banner's height at the bottom of a `width` x `height` output (0: none);
  // `pixelsPerPoint`: output pixels per CSS pixel (the device pixel ratio).
  static ScreenFit For(int width, int height, int stripPixels, float pixelsPerPoint);
  // With the output's own pixel ratio (engine::Screen).
  static ScreenFit For(int width, int height, int stripPixels);
  // The console shown whole, whatever the shape: today's layout of every screen but a short one.
  static ScreenFit Whole(int width, int height, int stripPixels);
  static bool Short(int width, int height, float pixelsPerPoint);
};
