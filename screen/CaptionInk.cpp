/*
 * Each update finds which part of the skin's gradient lies behind the caption, blends the
 * gradient's colours at the caption's two edges and sets the ink that ReadableInk picks for both.
 * Nothing is cached, so a new skin, screen size or caption position shows at the next update.
 */
#include "screen/CaptionInk.h"

#include <algorithm>

#include "engine/Contrast.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Screen.h"
#include "session/GameManager.h"

namespace {
engine::Color Lerp(engine::Color a, engine::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.f};
}
}  // namespace

void CaptionInk::Update() {
  auto* text = gameObject()->GetComponent<engine::Text>();
  GameManager* game = GameManager::IsInstanceValid() ? GameManager::instance() : nullptr;
  // Without a text, a game or a skin material the caption keeps its colour, and the next update
  // tries again.
  if (!text || !game || !game->SkinMaterial()) return;
  const engine::Material& skin = *game->SkinMaterial();
  const engine::Color top = skin.GetColor(GameManager::kTopColorProperty, light);
  const engine::Color bottom = skin.GetColor(GameManager::kBottomColorProperty, light);
  // The body's gradient spans the whole output, top to bottom (MaterialGradient::coverOutput).
  engine::View2D view{designWidth, designHeight};
  view.Fit(engine::Screen::width(), engine::Screen::height());
  const engine::RectF r = text->WorldRect();
  const float h = static_cast<float>(engine::Screen::height());
  const float y0 = view.ToScreen({r.x, r.y + r.h, 0.f}).y, y1 = view.ToScreen({r.x, r.y, 0.f}).y;
  // Sorting the edges makes t0 the one nearer the top colour. On a 1280-pixel-high output, edges
  // at 960 and 1024 give 0.75 and 0.8.
  const float t0 = std::clamp(std::min(y0, y1) / h, 0.f, 1.f), t1 = std::clamp(std::max(y0, y1) / h, 0.f, 1.f);
  // Asked with a margin over 4.5: a thin stroke's pixels never quite reach the ink's own colour.
  const engine::Color ink = engine::ReadableInk({Lerp(top, bottom, t0), Lerp(top, bottom, t1)}, {light, dark}, 5.f);
  if (!(text->color() == ink)) text->color(ink);
}
