/*
 * Both entry points lead to one fill, which writes the two captions and their fonts straight into
 * the toggle on the same object. A fill tried before the localization table is there only raises a
 * flag, and the frame update polls it until the fill can run through.
 */
#include "screen/LocalizedSwitch.h"

#include "engine/GameObject.h"
#include "engine/Redraw.h"
#include "engine/Toggle.h"
#include "screen/LocalizationUILabel.h"
#include "services/ConfigManager.h"
#include "services/LocalizationIndexes.h"
#include "services/LocalizationManager.h"

void LocalizedSwitch::OnEnable() { Fill(); }

void LocalizedSwitch::Update() {
  if (waitingForTable_ && ConfigManager::localizationTable) Fill();
}

void LocalizedSwitch::Fill() {
  auto* toggle = gameObject()->GetComponent<engine::Toggle>();
  // Set before the toggle is tested, so a missing toggle does not keep the polling going.
  waitingForTable_ = !ConfigManager::localizationTable;
  if (!toggle || waitingForTable_) return;
  auto caption = [&](const char* id, const char* fallback, std::string& text, std::string& font) {
    std::string value = LocalizationUILabel::ToUpper(LocalizationManager::instance().GetString(id));
    if (value.empty()) value = fallback;  // a table without the text keeps the switch readable
    font = LocalizationUILabel::FontFor(value, toggle->style.fontPath);
    text = std::move(value);
  };
  caption(LocalizationIndexes::OFF_LABEL, "OFF", toggle->offText, toggle->offFont);
  caption(LocalizationIndexes::ON_LABEL, "ON", toggle->onText, toggle->onFont);
  engine::Redraw::Mark();
}
