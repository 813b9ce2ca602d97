#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/Color.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"

// Small helpers that keep the scene description readable.
namespace build {

engine::GameObject* Child(engine::GameObject* parent, std::string name, engine::Vec2 position);
engine::ShapeRenderer* Shape(engine::GameObject* o, engine::ShapeRenderer::Kind kind, engine::Vec2 size,
                             engine::Color color);
engine::Text* Label(engine::GameObject* parent, std::string name, engine::Vec2 position, std::string_view text,
                    float fontSize, engine::Color color, engine::Align align = engine::Align::Left,
                    float width = 240.f, bool bold = true);
// A text object in the segment-digit font.
engine::Text* Segment(engine::GameObject* parent, std::string name, engine::Vec2 position, std::string_view text,
                      float fontSize, engine::Color color, engine::Align align = engine::Align::Right);

// The first object of that name in the subtree (depth first), or null.
engine::GameObject* FindDeep(engine::GameObject* root, std::string_view name);

const std::string& LabelFont(bool bold);
const std::string& DigitFont();

}  // namespace build
