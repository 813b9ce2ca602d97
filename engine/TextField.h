#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/Selectable.h"

namespace engine {

// A one-line text box for the keyboard: focus it (press it, or Tab to it), type, Backspace
// deletes, Return ends the edit. Only ASCII passes, and only what `accept` lets through.
class TextField : public Selectable {
 public:
  std::function<bool(char)> accept;  // none: every printable ASCII character
  bool upperCase = false;
  size_t characterLimit = 0;         // 0: no limit (characters, not bytes, with anyScript)
  // Letters of any script pass too (whole UTF-8 characters; control characters still do not),
  // and the text is drawn in the face fontFor picks for it, when set.
  bool anyScript = false;
  std::function<std::string(const std::string&)> fontFor;
  // Drawn run by run instead (Text::DrawLineRuns, style.fontPath the base face): for names of
  // several scripts.
  bool runByRun = false;
  std::string prefix;                // drawn before the text, not part of it ("#")
  std::function<void(const std::string&)> onValueChanged;  // every change of the text
  std::function<void(const std::string&)> onEndEdit;       // Return, or the focus left

  const std::string& text() const { return text_; }
  void text(std::string_view value);  // runs onValueChanged when it changes
  void SetTextWithoutNotify(std::string_view value);

  void OnText(std::string_view utf8) override;
  bool OnKey(int key) override;
  void Draw(const DrawContext& ctx) override;

 protected:
  void OnFocusChanged(bool focused) override;

 private:
  std::string Filtered(std::string_view in) const;
  std::string text_;
};

}  // namespace engine
