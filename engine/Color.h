/*
 * Defines plain value types for colours, vectors and rectangles, with the arithmetic that layout
 * and drawing need. The operations are constexpr and share no state. Vector arithmetic works
 * component by component, and equality compares floats exactly, so two results that differ only by
 * rounding count as unequal.
 */
#pragma once

#include <cstdint>

namespace engine {

// Linear 0..1 channels; converted to 8 bits only when handed to the renderer.
struct Color {
  // A default colour is opaque white.
  float r = 1, g = 1, b = 1, a = 1;
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Divides by 255, not 256, so 255 becomes exactly 1 and 51 becomes 0.2; alpha left out means
// opaque.
constexpr Color FromRGBA8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

struct Vec2 {
  float x = 0, y = 0;
  friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
};
constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};
constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }

// Screen pixels, origin top-left, y down.
struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(const RectF&, const RectF&) = default;
  // Half-open, so two rects sharing an edge never both claim a point on it.
  constexpr bool Contains(float px, float py) const {
    // With x = 0 and w = 10, px = 0 is inside and px = 10 belongs to the neighbour; a rect of zero
    // or negative size contains nothing.
    return px >= x && px < x + w && py >= y && py < y + h;
  }
};

}  // namespace engine
