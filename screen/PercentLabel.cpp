/*
 * Draws the leading digits of the text over a row of dim eights and the rest after them in a
 * smaller font, all placed from the object's position through the view.
 */
#include "screen/PercentLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

void PercentLabel::Draw(const engine::DrawContext& ctx) {
  const std::string& s = text();
  size_t digits = 0;
  while (digits < s.size() && ((s[digits] >= '0' && s[digits] <= '9') || s[digits] == '-')) ++digits;
  float scale = ctx.view.scale * gameObject()->lossyScale().y;
  int px = std::max(4, static_cast<int>(std::lround(fontSize * scale)));
  const engine::Font* digitFont = engine::FontLibrary::Get(ctx.graphics, fontPath, px);
  if (!digitFont) return;
  engine::Vec2 c = ctx.view.ToScreen(gameObject()->position());
  float right = c.x + size.x * ctx.view.scale * 0.5f;  // where the units digit ends
  float top = c.y - digitFont->LineHeight() * 0.5f;
  std::string eights(static_cast<size_t>(cells), '8');
  // Both strings end at the same right edge, so shorter numbers line up: "37" covers the last two
  // of "888".
  ctx.graphics.DrawText(*digitFont, eights, right, top, unlit, engine::Align::Right);
  ctx.graphics.DrawText(*digitFont, std::string_view(s).substr(0, digits), right, top, color(), engine::Align::Right);
  if (digits < s.size() && !suffixFontPath.empty()) {
    // Two thirds of the digits' size, rounded down: 30 pixels give 20.
    const engine::Font* suffixFont = engine::FontLibrary::Get(ctx.graphics, suffixFontPath, px * 2 / 3);
    if (suffixFont)
      ctx.graphics.DrawText(*suffixFont, std::string_view(s).substr(digits), right + px * 0.2f,
                            c.y - suffixFont->LineHeight() * 0.35f, color(), engine::Align::Left);
  }
}
