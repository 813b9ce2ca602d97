#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Drawable.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Ref.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"

class GUIManager;
namespace engine {
class ColorPicker;
}

// The options panel: settings, ranking and about tabs, the skin choice and the custom-colour
// editor with its picker and rating prompt. The panel is open exactly when its object is active.
class Option : public engine::Component {
 public:
  engine::Ref<engine::Text> levelLabel;
  engine::Ref<engine::Text> speedLabel;
  engine::Ref<engine::Slider> levelSlider;  // start level; whole numbers
  engine::Ref<engine::Slider> speedSlider;  // speed level; whole numbers
  engine::Ref<engine::Toggle> soundToggle;
  engine::Ref<engine::Toggle> vibrationToggle;
  engine::Ref<engine::Toggle> quickdownToggle;
  engine::Ref<engine::Toggle> gestureToggle;
  engine::Ref<engine::Toggle> autoLevelUpToggle;
  engine::Ref<engine::GameObject> skinRoot;  // children "0".."11", each holding a skin toggle
  engine::Ref<engine::Toggle> optionToggle;
  engine::Ref<engine::Toggle> scoreToggle;
  engine::Ref<engine::Toggle> aboutToggle;
  engine::Ref<engine::GameObject> optionTab;
  engine::Ref<engine::GameObject> scoreTab;
  engine::Ref<engine::GameObject> aboutTab;

 private:
  engine::Ref<engine::GameObject> topTransform;
  engine::Ref<engine::GameObject> okBtnTransform;
  bool isAutoLevelUpTemp = false;
  engine::Ref<engine::GameObject> scoreRoot;  // rows "0".."7", each with "Name" and "Score"

 public:
  engine::Ref<engine::Image> topImageColor;
  engine::Ref<engine::Image> bottomImageColor;
  engine::Ref<engine::GameObject> customColorPanel;
  engine::Ref<engine::GameObject> colorPickerPanel;  // carries the colour picker
  engine::Ref<engine::Image> colorPickerImage;       // the picker's current colour
  engine::Ref<engine::GameObject> RatingPrompt;

 private:
  bool isEditTopColor = false;

 public:
  void OnEnable() override;  // each time the panel becomes visible
  void Start() override;     // once, at the first opening, before the panel's next frame

  // Tabs.
  void OnOptionToggleChange();
  void OnScoreToggleChange();
  void OnAboutToggleChange();
  // Switches, applied at once.
  void OnSoundToggleChange();
  void OnVibrationToggleChange();
  void OnQuickDownToggleChange();
  void OnGestureToggleChange();
  void OnAutoLevelUpToggleChange();
  // Sliders: the labels follow; the values apply at OK.
  void OnChangeLevelValue();
  void OnChangeSpeedValue();

  void OnOkButtonClick();
  // A ranking row: its kept game is watched on the leaderboard's LCD (a row with none does nothing).
  void OnRankingRowClick(int row);
  std::array<engine::Ref<engine::GameObject>, 8> rankingMarks;  // shown on the rows with a kept game
  void OnSkinToggleChange(int id);

  // Custom colours.
  void OnCustomColorButtonClick();
  void LoadColor();
  void OnEditTopColor();
  void OnEditBottomColor();
  void OnOkChooseColor();
  void OnCloseCustomColorButtonClick();
  void OnOKCustomColorButtonClick();
  void OnRatingUnlockCustomTheme();
  void OnCancelRatingUnlockCustomTheme();

  // The about page. Their targets come with sharing; until then they do nothing.
  void OnLeaderboardButtonClick();
  void OnFeedbackButtonClick();
  void OnTellFriendButtonClick();
  void OnMoreAppButtonClick();
  void OnRateUsButtonClick();
  void OnOtherGameButtonClick(int index);  // the five cross-promotion buttons, 0..4

  // The picker on colorPickerPanel.
  engine::ColorPicker* Picker() const;

 private:
  friend void BuildOptionsPanel(engine::GameObject* canvas, GUIManager& gui);
  friend struct OptionProbe;
  // Escapes a text for a mail link: UTF-8 bytes, reserved and non-printing ones as %xx, spaces %20.
  static std::string MyEscapeURL(std::string_view url);
  void ReportHighScore();

  void TabChanged(engine::Toggle* toggle, engine::GameObject* page);
  void EditColor(bool top);
  // The skin toggles show `id` as chosen, without running their handlers.
  void ShowSkinChosen(int id);
  void RefreshCustomSwatch();
  static std::string SliderText(float value);

  engine::Ref<engine::ShapeRenderer> customSwatch;  // skin 11's entry shows the custom pair
};
