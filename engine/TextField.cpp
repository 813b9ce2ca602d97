/*
 * Keeps one line of text, edits it from typed text and keys, and draws it with a caret while
 * focused. Typing and Backspace each build a whole new string and hand it to the text setter,
 * which filters it and, only when the result differs from the stored text, stores it, marks a
 * redraw and runs the change handler. The silent setter does the same without the handler.
 */
#include "engine/TextField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "engine/GameObject.h"
#include "engine/InputEvent.h"
#include "engine/Redraw.h"

namespace engine {

namespace {
// The length of the UTF-8 character starting at in[i], 0 when it is not a whole, valid one
// or is a control character (C1).
size_t CharacterAt(std::string_view in, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  const unsigned char c = b(i);
  size_t n = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
  if (n == 0 || i + n > in.size()) return 0;
  // Keeps the lead byte's payload bits: C3 A9 has n = 2, so C3 & 1F gives 3, and the loop makes (3
  // << 6) | 29 = E9.
  uint32_t cp = c & (0x7f >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3f);
  }
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past Unicode's end; C0 80 decodes to 0, below
  // the 0x80 that two bytes must reach.
  if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp < 0xa0) return 0;
  return n;
}

size_t Characters(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}
}  // namespace

std::string TextField::Filtered(std::string_view in) const {
  if (anyScript) {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < in.size();) {
      const auto u = static_cast<unsigned char>(in[i]);
      size_t n = u < 0x80 ? (u >= 0x20 && u <= 0x7e ? 1 : 0) : CharacterAt(in, i);
      if (n == 0) {
        // Moves one byte only, so a valid character right after a damaged one is still found;
        // leftover continuation bytes give 0 in turn.
        ++i;
        continue;
      }
      // Counts whole characters, so the limit cannot split one. This branch applies neither
      // upperCase nor accept.
      if (characterLimit > 0 && count >= characterLimit) break;
      out.append(in.substr(i, n));
      ++count;
      i += n;
    }
    return out;
  }
  std::string out;
  for (char c : in) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) continue;  // control bytes and every byte of a multi-byte character
    // Upper-cased before accept sees it, so accept must allow the capital form.
    if (upperCase) c = static_cast<char>(std::toupper(u));
    if (accept && !accept(c)) continue;
    out.push_back(c);
  }
  if (characterLimit > 0 && out.size() > characterLimit) out.resize(characterLimit);
  return out;
}

void TextField::text(std::string_view value) {
  std::string v = Filtered(value);
  if (v == text_) return;
  text_ = std::move(v);
  Redraw::Mark();
  if (onValueChanged) {
    // Runs a copy, so a handler that replaces onValueChanged does not destroy itself mid-call.
    auto handler = onValueChanged;
    handler(text_);
  }
}

void TextField::SetTextWithoutNotify(std::string_view value) {
  std::string v = Filtered(value);
  if (v == text_) return;
  text_ = std::move(v);
  Redraw::Mark();
}

void TextField::OnText(std::string_view utf8) {
  if (!interactable) return;
  std::string typed = Filtered(utf8);
  if (typed.empty()) return;
  if (characterLimit > 0 && (anyScript ? Characters(text_) : text_.size()) >= characterLimit) return;
  // Filtering the joined string cuts it to the limit: with 5, "ABCD" plus "EF" becomes "ABCDE".
  text(text_ + typed);
}

bool TextField::OnKey(int key) {
  if (!interactable) return false;
  if (key == Key::Backspace) {
    if (!text_.empty()) {
      size_t end = text_.size() - 1;
      while (anyScript && end > 0 && (static_cast<unsigned char>(text_[end]) & 0xc0) == 0x80) --end;
      // The view points into text_; the setter builds its filtered string before replacing text_.
      text(std::string_view(text_).substr(0, end));
    }
    return true;
  }
  if (key == Key::Return) {
    SetFocus(nullptr, false);  // ends the edit through OnFocusChanged
    return true;
  }
  // Space is a character here, not a press: it arrives as typed text.
  return key == Key::Space;
}

void TextField::OnFocusChanged(bool focused) {
  Redraw::Mark();
  if (!focused && onEndEdit) {
    auto handler = onEndEdit;
    handler(text_);
  }
}

void TextField::Draw(const DrawContext& ctx) {
  RectF r = ScreenRect(ctx);
  ctx.graphics.FillRect(r, style.paper);
  bool editing = IsFocused();
  ctx.graphics.DrawRect(r, style.ink, std::max(1.f, Px(ctx, editing ? 5.f : 3.f)));
  float pad = Px(ctx, 14.f);
  float cy = r.y + r.h * 0.5f;
  std::string shown = prefix + text_;
  float px = style.fontSize * ctx.view.scale * gameObject()->lossyScale().y;
  float w = 0.f;
  if (runByRun) {
    // A name of several scripts, each run in its face, as it is drawn on the boards.
    if (!style.fontPath.empty() && !shown.empty())
      w = Text::DrawLineRuns(ctx.graphics, shown, style.fontPath, std::max(4, static_cast<int>(std::lround(px))), r.x + pad,
                             cy, style.ink);
  } else {
    // Stored in the style so that the caret below measures with the same face.
    if (fontFor) style.fontPath = fontFor(shown);
    DrawCaption(ctx, shown, r.x + pad, cy, style.fontSize, style.ink, Align::Left);
  }
  if (!editing || style.fontPath.empty()) return;
  // A steady caret after the text: the LCD has no blinking cursor to keep redrawing.
  const Font* font = FontLibrary::Get(ctx.graphics, style.fontPath, std::max(4, static_cast<int>(px + 0.5f)));
  if (!font) return;
  // Run by run, w already holds the width DrawLineRuns returned.
  if (!runByRun) w = shown.empty() ? 0.f : ctx.graphics.MeasureText(*font, shown).x;
  float ch = static_cast<float>(font->LineHeight()) * 0.8f;
  ctx.graphics.FillRect({r.x + pad + w + Px(ctx, 3.f), cy - ch * 0.5f, std::max(2.f, Px(ctx, 4.f)), ch}, style.ink);
}

}  // namespace engine
