// The options panel: what happens when it opens, its switches and sliders, and its confirm.
#include "screen/Option.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "board/BoardManager.h"
#include "engine/ColorPicker.h"
#include "engine/Prefs.h"
#include "engine/Redraw.h"
#include "engine/Screen.h"
#include "screen/GUIManager.h"
#include "screen/LeaderboardView.h"
#include "screen/PanelFit.h"
#include "services/AdsManager.h"
#include "session/GameManager.h"
#include "session/GameRecorder.h"

namespace {
// Walks root, row and cell by name and gives null at the first one missing, so callers simply skip
// places the scene doesn't have.
engine::Text* TextAt(engine::GameObject* root, const std::string& row, const char* cell) {
  engine::GameObject* r = root ? root->Find(row) : nullptr;
  engine::GameObject* c = r ? r->Find(cell) : nullptr;
  return c ? c->GetComponent<engine::Text>() : nullptr;
}

// Drops the fraction towards zero (3.9 gives 3, -3.9 gives -3), and NaN or infinity gives 0. The
// upper bound is the largest float below 2^31; 2147483647 itself would round up to 2^31 as a float
// and overflow the cast.
int Truncated(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), -2147483648.f, 2147483520.f));
}

// A switch missing from the scene counts as off.
int OnOff(const engine::Ref<engine::Toggle>& t) { return t && t->isOn() ? 1 : 0; }
}  // namespace

void Option::OnEnable() {
  GameManager* game = GameManager::instance();
  if (levelSlider) levelSlider->value(static_cast<float>(game->Level()));
  if (speedSlider) speedSlider->value(static_cast<float>(game->LevelSpeed()));
  if (soundToggle) soundToggle->isOn(game->IsSound());

  // Best first; the order of equal scores is whatever the sort leaves.
  auto& players = game->rankingData.players;
  // The reference makes this sort the game's own ranking in place. OnRankingRowClick depends on
  // that, since it uses the clicked row as an index into the same list.
  std::sort(players.begin(), players.end(), [](const Player& a, const Player& b) { return a.score > b.score; });
  for (size_t i = 0; i < players.size(); ++i) {
    // Row objects are named by their index, so "0" is the best score.
    const std::string row = std::to_string(i);
    if (engine::Text* name = TextAt(scoreRoot.get(), row, "Name")) name->text(players[i].name);
    if (engine::Text* score = TextAt(scoreRoot.get(), row, "Score")) score->text(std::to_string(players[i].score));
  }
  // An entry is non-null where a replay is kept for that row. Marks beyond the end of the result
  // are switched off.
  const auto kept = game->rankingReplays.ForRows(players);
  for (size_t i = 0; i < rankingMarks.size(); ++i)
    if (rankingMarks[i]) rankingMarks[i]->SetActive(i < kept.size() && kept[i]);

  // On the first opening Start takes this again, once the switches show the stored settings.
  isAutoLevelUpTemp = autoLevelUpToggle && autoLevelUpToggle->isOn();
  // OnOkClick's path that lets the game go on brings the banner back, if the GUI wants one.
  AdsManager::instance()->HideBanner();
  RefreshCustomSwatch();
}

void Option::Start() {
  GameManager* game = GameManager::instance();
  if (vibrationToggle) vibrationToggle->isOn(game->Vibrate() == 1);
  if (quickdownToggle) quickdownToggle->isOn(game->QuickDown() == 1);
  if (autoLevelUpToggle) autoLevelUpToggle->isOn(game->AutoLevelUp() == 1);
  if (gestureToggle) gestureToggle->isOn(game->Gesture() == 1);

  // Skin entries are named by id. An id without an entry leaves the toggles as the scene has them.
  if (skinRoot)
    if (engine::GameObject* entry = skinRoot->Find(std::to_string(game->SkinID())))
      if (auto* toggle = entry->GetComponentInChildren<engine::Toggle>()) toggle->isOn(true);

  if (optionToggle) optionToggle->isOn(true);

  auto fit = [&](float scale, float y) {
    // An OK key inside the panel's upper part is scaled with it already.
    bool okInTop = false;
    // Climbs from the OK key through its parents looking for the upper part. Scaling both when one
    // holds the other would apply the factor twice: 0.8 would show as 0.64.
    for (const engine::GameObject* p = okBtnTransform ? okBtnTransform->parent() : nullptr; p && !okInTop;
         p = p->parent())
      okInTop = p == topTransform.get();
    for (auto* o : {topTransform.get(), okInTop ? nullptr : okBtnTransform.get()})
      if (o) o->localScale({scale, scale, scale});
    if (topTransform) topTransform->localPosition({0.f, y, 0.f});
  };
  // With no fit for this screen size, the scene's own scale and position stay.
  if (auto f = PanelFit::For(engine::Screen::width(), engine::Screen::height())) fit(f->scale, f->y);

  // Taken after the switches were loaded from the store: taken before, it held the scene's value,
  // and an OK that changed nothing threw the game away whenever the stored switch differed.
  isAutoLevelUpTemp = autoLevelUpToggle && autoLevelUpToggle->isOn();
}

// Runs for the tab that goes off as well as the one that comes on. Both update their first child's
// image, which shows only while the tab is off, but only the one now on goes further and picks the
// page, so the order of the two calls doesn't matter.
void Option::TabChanged(engine::Toggle* toggle, engine::GameObject* page) {
  if (!toggle) return;
  engine::GameObject* o = toggle->gameObject();
  if (o->childCount() > 0)
    if (auto* image = o->GetChild(0)->GetComponent<engine::Image>()) image->enabled(!toggle->isOn());
  if (!toggle->isOn()) return;
  for (engine::GameObject* p : {optionTab.get(), scoreTab.get(), aboutTab.get()})
    if (p) p->SetActive(p == page);
}

void Option::OnOptionToggleChange() { TabChanged(optionToggle.get(), optionTab.get()); }
void Option::OnScoreToggleChange() { TabChanged(scoreToggle.get(), scoreTab.get()); }
void Option::OnAboutToggleChange() { TabChanged(aboutToggle.get(), aboutTab.get()); }

void Option::OnSoundToggleChange() { GameManager::instance()->IsSound(soundToggle && soundToggle->isOn()); }
void Option::OnVibrationToggleChange() { GameManager::instance()->Vibrate(OnOff(vibrationToggle)); }
// This handler and the two below change how the game plays, so they mark the recording as spoiled
// before storing the value; sound and vibration above don't.
void Option::OnQuickDownToggleChange() { GameRecorder::Get().Spoil("an option of play changed under the game"); GameManager::instance()->QuickDown(OnOff(quickdownToggle)); }
void Option::OnGestureToggleChange() { GameRecorder::Get().Spoil("an option of play changed under the game"); GameManager::instance()->Gesture(OnOff(gestureToggle)); }
void Option::OnAutoLevelUpToggleChange() { GameRecorder::Get().Spoil("an option of play changed under the game"); GameManager::instance()->AutoLevelUp(OnOff(autoLevelUpToggle)); }

// Whole values lose their decimals (5.0 gives "5"), others get the shortest text that reads back
// as the same float (2.5 gives "2.5"). The 1e9 limit keeps the integer cast well in range.
std::string Option::SliderText(float value) {
  if (!std::isfinite(value)) return "0";
  if (value == std::trunc(value) && std::fabs(value) < 1e9f) return std::to_string(static_cast<long long>(value));
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, end);
}

void Option::OnChangeLevelValue() {
  if (levelLabel && levelSlider) levelLabel->text(SliderText(levelSlider->value()));
}

void Option::OnChangeSpeedValue() {
  if (speedLabel && speedSlider) speedLabel->text(SliderText(speedSlider->value()));
}

// Confirms the panel in one of two ways: with the level and the level-up rule unchanged the
// current game resumes, otherwise a new one is set up. Switches stored their values when they were
// flipped, so only the sliders are read into the game here.
void Option::OnOkButtonClick() {
  GUIManager* gui = GUIManager::instance();
  GameManager* game = GameManager::instance();
  gui->RefreshUI();
  const int level = levelSlider ? Truncated(levelSlider->value()) : game->Level();
  // Compared with the value taken when the panel opened, because the switch's handler has already
  // stored the new one and game->AutoLevelUp() would show no difference.
  const bool autoSame = OnOff(autoLevelUpToggle) == (isAutoLevelUpTemp ? 1 : 0);
  if (level == game->Level() && autoSame) {
    // The game goes on; only the speed may change under it.
    const int speed = speedSlider ? Truncated(speedSlider->value()) : game->LevelSpeed();
    // Truncated values are compared, so a slider at 4.7 counts as speed 4 and doesn't spoil a game
    // already running at 4.
    if (speed != game->LevelSpeed()) {
      GameRecorder::Get().Spoil("the speed changed under the game");
      if (game->AutoLevelUp() == 1) game->ChangeLevelSpeed(speed);
      else game->LevelSpeed(speed);
    }
    engine::Prefs::Current().Save();
    game->Resume();
    if (gui->isShowBanner) AdsManager::instance()->ShowBanner();
    gameObject()->SetActive(false);
    return;
  }
  // A new start level or level-up rule starts over from the idle screen; the speed slider waits.
  game->Level(level);
  // The effect is stopped while the state is still None, before Resume and Reset get to change it.
  if (game->gameState == GameState::None) BoardManager::instance()->StopFullFillEffect();
  game->Resume();
  gameObject()->SetActive(false);
  gui->HideMainView();
  game->Reset();
  engine::Prefs::Current().Save();
}

void Option::OnRankingRowClick(int row) {
  GameManager* game = GameManager::instance();
  // The rows as OnEnable sorted and showed them; the ranking does not change while the panel is open.
  const auto& players = game->rankingData.players;
  const auto kept = game->rankingReplays.ForRows(players);
  // Rows without a kept replay ignore the click. The sign test comes before the casts, and the
  // size test before the element is read.
  if (row < 0 || static_cast<size_t>(row) >= kept.size() || !kept[static_cast<size_t>(row)]) return;
  WatchedGame watched;
  watched.name = players[static_cast<size_t>(row)].name;
  // Score and replay come from the same kept entry, so they belong together; only the name is
  // taken from the ranking row.
  watched.score = kept[static_cast<size_t>(row)]->score;
  watched.replay = kept[static_cast<size_t>(row)]->replay;
  if (LeaderboardView* board = LeaderboardView::instance()) board->WatchOwn(watched);
}

void Option::OnSkinToggleChange(int id) {
  GameManager* game = GameManager::instance();
  // Choosing the skin already in use does nothing, so it isn't applied a second time.
  if (id != game->SkinID()) game->SkinID(id);
}

// Makes the toggles follow a skin that was set from code, as when the colour editor closes. The
// toggle is set without notifying, so OnSkinToggleChange isn't run for it. If no entry has a
// toggle for this id, the whole group is cleared, so the previous skin doesn't still look chosen.
void Option::ShowSkinChosen(int id) {
  if (!skinRoot) return;
  engine::GameObject* entry = skinRoot->Find(std::to_string(id));
  engine::Toggle* toggle = entry ? entry->GetComponentInChildren<engine::Toggle>() : nullptr;
  if (toggle) {
    toggle->SetIsOnWithoutNotify(true);
  } else if (auto* group = skinRoot->GetComponent<engine::ToggleGroup>()) {
    group->SetAllTogglesOff(false);
  }
}

void Option::RefreshCustomSwatch() {
  if (!customSwatch) return;
  GameManager* game = GameManager::instance();
  customSwatch->color(game->TopColor());
  customSwatch->secondColor = game->BottomColor();
  // secondColor is a plain field, so assigning it can't ask for a redraw by itself.
  engine::Redraw::Mark();
}

// Looked up afresh on each call; null without a panel or a picker in it, which callers must test.
engine::ColorPicker* Option::Picker() const {
  return colorPickerPanel ? colorPickerPanel->GetComponentInChildren<engine::ColorPicker>() : nullptr;
}
