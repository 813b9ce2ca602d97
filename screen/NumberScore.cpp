#include "screen/NumberScore.h"

#include <algorithm>
#include <charconv>

#include "engine/GameObject.h"

namespace {
// Long enough for any 32-bit value with its sign; no allocation on the way to the cells.
struct Decimal {
  char buf[12];
  std::string_view text;
  explicit Decimal(int value) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    text = ec == std::errc() ? std::string_view(buf, static_cast<size_t>(end - buf)) : std::string_view();
  }
};
}  // namespace

void NumberScore::Score(int value) {
  Decimal d(value);
  if (d.text.size() >= 7 && extraScore)
    for (size_t i = 6; i <= 7 && i < number.size(); ++i)
      for (auto* cells : {&number, &unlit})
        if (i < cells->size() && (*cells)[i]) (*cells)[i]->gameObject()->SetActive(true);
  Write(d.text, HIDE_COLOR);
}

void NumberScore::ScoreWithoutChangeColor(int value) { Write(Decimal(value).text, TRANSPARENT_COLOR); }

void NumberScore::Text(std::string_view value) { Write(value, HIDE_COLOR); }

void NumberScore::Write(std::string_view s, engine::Color rest) {
  const size_t n = s.size();
  // Every cell is rewritten, so nothing of an earlier, longer value stays behind.
  for (size_t i = 0; i < number.size(); ++i) {
    engine::Text* cell = number[i].get();
    if (!cell) continue;
    if (i < n) {
      cell->text(s.substr(n - 1 - i, 1));
      cell->color(LIT_COLOR);
    } else {
      cell->text("8");
      // The unlit 8 under the cell is the faint one; a second would darken it.
      cell->color(i < unlit.size() && unlit[i] ? TRANSPARENT_COLOR : rest);
    }
  }
}

std::string NumberScore::Displayed() const {
  std::string out;
  out.reserve(number.size());
  for (size_t i = number.size(); i-- > 0;) {
    const engine::Text* cell = number[i].get();
    if (!cell || !cell->gameObject()->activeSelf()) continue;
    const engine::Color& c = cell->color();
    const bool under = i < unlit.size() && unlit[i];
    if (c.a <= 0.f)
      out.push_back(under ? '_' : ' ');
    else if (c.a < 1.f)
      out.push_back('_');
    else
      out.push_back(cell->text().empty() ? ' ' : cell->text()[0]);
  }
  return out;
}

std::string UnlitBack::Pattern(size_t cells, size_t litCount) {
  (void)litCount;  // the lit digits are drawn over their places' unlit segments
  return std::string(cells, '8');
}

void UnlitBack::Update() {
  auto* back = gameObject()->GetComponent<engine::Text>();
  if (!back || !lit) return;
  const size_t n = lit->text().size();  // digits are one byte each
  if (n == shown_) return;
  shown_ = n;
  back->text(Pattern(cells, n));
}
