#pragma once
#include <functional>
#include <vector>

#include "engine/Ref.h"
#include "engine/Selectable.h"

namespace engine {

class ToggleGroup;

// An on/off switch. Its change handler runs whenever the value changes, whether a person
// clicked it, a key flipped it or code set it; setting the value it already has runs nothing.
class Toggle : public Selectable {
 public:
  // How it draws itself; children draw over it.
  enum class Look {
    Switch,  // an LCD slide switch: "OFF" | "ON", the chosen half lit
    Check,   // a box that fills like a lit block cell when on
    Tab,     // a tab: a panel face with an ink border (children show the caption)
    Frame,   // a frame around its children: heavy and ink when on, faint when off
    None,
  };
  Look look = Look::Switch;
  // The switch's two captions and their faces (empty: the style's), set to the player's language.
  std::string offText = "OFF", onText = "ON";
  std::string offFont, onFont;
  std::function<void(bool)> onValueChanged;
  Ref<GameObject> graphic;  // shown while on, when set

  bool isOn() const { return isOn_; }
  void isOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  ToggleGroup* group() const;
  void group(ToggleGroup* value);

  void OnPointerClick(const PointerEvent&) override;
  bool OnKey(int key) override;
  void Draw(const DrawContext& ctx) override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool notify);
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

// Toggles of which at most one is on (tabs, skin choices): turning one on turns the others off
// first, their handlers running before the new one's. Without allowSwitchOff the toggle that
// is on cannot be turned off by clicking it again.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  bool AnyTogglesOn() const;
  Toggle* ActiveToggle() const;
  void SetAllTogglesOff(bool notify = true);
  const std::vector<Ref<Toggle>>& toggles() const { return toggles_; }

 private:
  friend class Toggle;
  void NotifyToggleOn(Toggle* on, bool notify);
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
