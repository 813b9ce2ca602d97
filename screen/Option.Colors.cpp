// The options panel's custom colours: the editor, its picker and the rating that unlocks them.
#include "engine/ColorPicker.h"
#include "engine/Device.h"
#include "engine/Prefs.h"
#include "screen/Option.h"
#include "services/DataManager.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"

namespace {
void Show(engine::Ref<engine::GameObject>& o, bool value) {
  if (o) o->SetActive(value);
}
}  // namespace

void Option::OnCustomColorButtonClick() {
  Show(customColorPanel, true);
  LoadColor();
}

void Option::LoadColor() {
  GameManager* game = GameManager::instance();
  if (topImageColor) topImageColor->color(game->TopColor());
  if (bottomImageColor) bottomImageColor->color(game->BottomColor());
  // Writing them back puts the custom pair on the console while the editor is open.
  if (bottomImageColor) game->BottomColor(bottomImageColor->color());
  if (topImageColor) game->TopColor(topImageColor->color());
  RefreshCustomSwatch();
}

void Option::EditColor(bool top) {
  Show(colorPickerPanel, true);
  isEditTopColor = top;
  GameManager* game = GameManager::instance();
  engine::Color c = top ? game->TopColor() : game->BottomColor();
  if (engine::ColorPicker* picker = Picker()) {
    picker->CurrentColor(c);
    picker->OldColor(c);  // the colour before the edit stays in view beside the new one
  }
}

void Option::OnEditTopColor() { EditColor(true); }
void Option::OnEditBottomColor() { EditColor(false); }

void Option::OnOkChooseColor() {
  GameManager* game = GameManager::instance();
  if (colorPickerImage) {
    engine::Color c = colorPickerImage->color();
    if (isEditTopColor) {
      if (topImageColor) topImageColor->color(c);
      game->TopColor(c);
    } else {
      if (bottomImageColor) bottomImageColor->color(c);
      game->BottomColor(c);
    }
  }
  Show(colorPickerPanel, false);
  RefreshCustomSwatch();
}

void Option::OnCloseCustomColorButtonClick() {
  Show(customColorPanel, false);
  GameManager::instance()->SkinID(GameConfig::MAX_SKIN_ID);
  ShowSkinChosen(GameConfig::MAX_SKIN_ID);
}

void Option::OnOKCustomColorButtonClick() {
  if (DataManager::instance()->IsEnableRequestRate() &&
      engine::Prefs::Current().GetInt(GameConfig::UNLOCK_CUSTOM_THEME_KEY_SAVE, 0) == 0) {
    Show(RatingPrompt, true);  // the editor stays open and nothing is applied yet
    return;
  }
  Show(customColorPanel, false);
  GameManager::instance()->SkinID(GameConfig::MAX_SKIN_ID);
  ShowSkinChosen(GameConfig::MAX_SKIN_ID);
}

void Option::OnRatingUnlockCustomTheme() {
  engine::Prefs::Current().SetInt(GameConfig::UNLOCK_CUSTOM_THEME_KEY_SAVE, 1);
  engine::Device::OpenURL(GameConfig::APP_URL());
  Show(RatingPrompt, false);
}

void Option::OnCancelRatingUnlockCustomTheme() { Show(RatingPrompt, false); }

