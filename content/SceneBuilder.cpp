/*
 * Creates the named objects of a scene and fits them with drawing components. Label and Segment
 * first make a positioned object through Child, then attach a Text and fill it in; Shape instead
 * attaches to an object the caller already has. Both text helpers take their font from lookups
 * that run once and are shared from then on.
 */
#include "content/SceneBuilder.h"

namespace build {

const std::string& LabelFont(bool bold) {
  // Both weights are looked up on the first call, whichever one is asked for; the references
  // returned stay good until the process ends.
  static const std::string regular = engine::Graphics::FindFont("DejaVuSans");
  static const std::string heavy = engine::Graphics::FindFont("DejaVuSans-Bold");
  return bold ? heavy : regular;
}

const std::string& DigitFont() {
  static const std::string font = engine::Graphics::FindFont("DSEG7Classic-Bold");
  return font;
}

// The root must not be null and may itself be the match. Among duplicates, one deep under the
// first child wins over a direct second child.
engine::GameObject* FindDeep(engine::GameObject* root, std::string_view name) {
  if (root->name() == name) return root;
  for (size_t i = 0; i < root->childCount(); ++i)
    if (engine::GameObject* found = FindDeep(root->GetChild(i), name)) return found;
  return nullptr;
}

engine::GameObject* Child(engine::GameObject* parent, std::string name, engine::Vec2 position) {
  engine::GameObject* o = parent->CreateChild(std::move(name));
  o->localPosition({position.x, position.y, 0.f});
  return o;
}

engine::ShapeRenderer* Shape(engine::GameObject* o, engine::ShapeRenderer::Kind kind, engine::Vec2 size,
                             engine::Color color) {
  auto* s = o->AddComponent<engine::ShapeRenderer>();
  s->kind = kind;
  s->size = size;
  s->color(color);
  return s;
}

engine::Text* Label(engine::GameObject* parent, std::string name, engine::Vec2 position, std::string_view text,
                    float fontSize, engine::Color color, engine::Align align, float width, bool bold) {
  engine::GameObject* o = Child(parent, std::move(name), position);
  auto* t = o->AddComponent<engine::Text>();
  t->fontPath = LabelFont(bold);
  t->fontSize = fontSize;
  t->align = align;
  t->size = {width, fontSize};
  t->color(color);
  t->text(text);
  return t;
}

engine::Text* Segment(engine::GameObject* parent, std::string name, engine::Vec2 position, std::string_view text,
                      float fontSize, engine::Color color, engine::Align align) {
  engine::GameObject* o = Child(parent, std::move(name), position);
  auto* t = o->AddComponent<engine::Text>();
  t->fontPath = DigitFont();
  t->fontSize = fontSize;
  t->align = align;
  // The box ignores the length of the text: at font size 50 it is 40 wide.
  t->size = {fontSize * 0.8f, fontSize};
  t->color(color);
  t->text(text);
  return t;
}

}  // namespace build
