// The heads-up display's own behaviour: fitting the controls, the start sequence, the title picture.
#include "screen/LeaderboardView.h"
#include "screen/GUIManager.h"

#include <algorithm>

#include "board/BoardManager.h"
#include "engine/Prefs.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/InputEvent.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "screen/NamePrompt.h"
#include "screen/Option.h"
#include "screen/ScreenFit.h"
#include "services/AdsManager.h"
#include "services/AudioManager.h"
#include "session/GameConfig.h"
#include "session/GameManager.h"

namespace {
engine::Prefs& Store() { return engine::Prefs::Current(); }

// The idle screen's picture: a stack with a T-shaped gap and the T hanging above it.
const std::vector<Location>& TitlePicture() {
  static const std::vector<Location> cells = [] {
    std::vector<Location> v;
    const std::pair<int, std::vector<int>> rows[] = {
        {0, {0, 1, 3, 4, 5, 6, 7, 8, 9}}, {1, {0, 1, 2, 3, 4, 5, 6, 8, 9}}, {2, {0, 1, 2, 3, 4, 6, 7, 8, 9}},
        {3, {0, 1, 2, 3, 7, 8, 9}},       {4, {0, 1, 2, 8, 9}},             {7, {5}},
        {8, {4, 5, 6}},
    };
    for (const auto& [y, xs] : rows)
      for (int x : xs) v.emplace_back(x, y);
    return v;
  }();
  return cells;
}

void Scale(engine::Ref<engine::GameObject>& o, float s) {
  if (o) o->localScale({s, s, s});
}

// The middle of everything drawn under `o`, in world units.
bool DrawnCentre(const engine::GameObject* o, engine::Vec2& centre) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  auto visit = [&](auto&& self, const engine::GameObject* g) -> void {
    for (const auto& c : g->components())
      if (auto* d = dynamic_cast<const engine::Drawable*>(c.get())) {
        const engine::RectF r = d->WorldRect();
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
      }
    for (size_t i = 0; i < g->childCount(); ++i) self(self, g->GetChild(i));
  };
  visit(visit, o);
  if (x1 < x0) return false;
  centre = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
  return true;
}
}  // namespace

void GUIManager::Awake() {
  a = {engine::Vec3{0, 0, 0}, engine::Vec3{0, -10, 0}, engine::Vec3{0, -20, 0}, engine::Vec3{0, 0, 0}};
  b = {engine::Vec3{0, 0, 0}, engine::Vec3{0, -0.1f, 0}, engine::Vec3{0, -0.2f, 0}, engine::Vec3{0, 0, 0}};
  mainTileView = TitlePicture();

  // Fit the control clusters to the screen's shape. A screen wider than the console shows it
  // whole, as one unit; a taller one gives the pad the room below it.
  FitControls(ScreenFit::For(engine::Screen::width(), engine::Screen::height(), 0));
  engine::Time::timeScale(1.f);
}

void GUIManager::FitControls(const ScreenFit& fit) {
  if (!restKnown_) {
    restKnown_ = true;
    auto rest = [](engine::Ref<engine::GameObject>& o, Rest& r) {
      if (!o) return;
      r.position = o->localPosition();
      r.scale = o->localScale();
      engine::Vec2 c{};
      // The cluster's parents sit at the origin while the scene is built.
      if (DrawnCentre(o.get(), c)) r.centre = c;
    };
    rest(leftControl, leftRest_);
    rest(rightControl, rightRest_);
    // The small keys and their captions lie straight under the controls.
    for (size_t i = 0; i < kSmallKeys.size(); ++i)
      for (int caption = 0; caption < 2; ++caption) {
        engine::GameObject* o =
            control ? control->Find(std::string(kSmallKeys[i]) + (caption ? "Caption" : "")) : nullptr;
        Rest& r = smallRest_[i * 2 + static_cast<size_t>(caption)];
        r.object = o;
        if (o) r.position = o->localPosition(), r.scale = o->localScale();
      }
    for (size_t i = 0; i < kPanels.size(); ++i) {
      Rest& r = panelRest_[i];
      r.object = root ? root->Find(kPanels[i]) : nullptr;
      if (r.object) r.position = r.object->localPosition(), r.scale = r.object->localScale();
    }
  }
  for (const Rest& r : panelRest_) {
    if (!r.object) continue;
    const float k = fit.sideways ? fit.panelScale : 1.f;
    const engine::Vec2 d = fit.sideways ? fit.panelOffset : engine::Vec2{};
    r.object->localPosition({d.x + r.position.x * k, d.y + r.position.y * k, r.position.z});
    r.object->localScale(r.scale * k);
  }
  // Sideways: each group scaled about its design point and put at its place.
  auto move = [&](engine::GameObject* o, const Rest& r, const ScreenFit::Move& m) {
    if (!o) return;
    const float k = fit.keyScale;
    o->localPosition({m.target.x + (r.position.x - m.pivot.x) * k, m.target.y + (r.position.y - m.pivot.y) * k,
                      r.position.z});
    o->localScale(r.scale * k);
  };
  for (size_t i = 0; i < smallRest_.size(); ++i) {
    const Rest& r = smallRest_[i];
    if (!r.object) continue;
    if (fit.sideways) {
      move(r.object.get(), r, i / 2 < kSmallLeftKeys ? fit.smallLeft : fit.smallRight);
    } else {
      r.object->localPosition(r.position);
      r.object->localScale(r.scale);
    }
  }
  if (fit.sideways) {
    move(leftControl.get(), leftRest_, fit.pad);
    move(rightControl.get(), rightRest_, fit.rotate);
    return;
  }
  auto place = [&](engine::Ref<engine::GameObject>& o, const Rest& r) {
    if (!o) return;
    const float s = fit.padScale;
    // Scaled about its own centre, then lowered.
    o->localPosition({r.position.x + r.centre.x * (1.f - s), r.position.y + r.centre.y * (1.f - s) - fit.padDrop,
                      r.position.z});
    o->localScale(r.scale * s);
  };
  place(leftControl, leftRest_);
  place(rightControl, rightRest_);
}

void GUIManager::Start() { StartCoroutine(StartSequence()); }

engine::Routine GUIManager::StartSequence() {
  engine::Time::targetFrameRate(60);
  LoadMainView();
  if (levelUpIndicator) levelUpIndicator->SetActive(GameManager::instance()->AutoLevelUp() == 1);
  float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  if (h / w > 1.7777778f) {
    Scale(rateContain, (w / h) / 0.5625f);
    Scale(rateReviewContain, (w / h) / 0.5625f);
  }
  if (Store().GetInt(GameConfig::RATE_STATUS_KEY_SAVE, 0) == 1) Store().SetInt(GameConfig::RATE_STATUS_KEY_SAVE, 0);
  AppLaunchCount(AppLaunchCount() + 1);
  StartCoroutine(Timer());
  StartCoroutine(ShowBanner());
  co_await engine::NextFrame();

  bool restored = !Store().GetString(GameConfig::TABLE_DATA_KEY_SAVE, "").empty() &&
                  GameManager::instance()->ReloadDataSave();
  if (!restored) {
    AudioManager::instance()->PlayBGM(BGMType::Reset);
    engine::Ref<GUIManager> self(this);
    BoardManager::instance()->FillFullTileEffect(0.14f, [] {}, [self] {
      if (self) self->EffectShowMainView([] {});
    });
  }
}

int GUIManager::AppLaunchCount() const { return Store().GetInt(GameConfig::APP_LAUNCH_COUNT_KEY_SAVE, 0); }
void GUIManager::AppLaunchCount(int value) { Store().SetInt(GameConfig::APP_LAUNCH_COUNT_KEY_SAVE, value); }

void GUIManager::RefreshUI() {
  if (levelUpIndicator) levelUpIndicator->SetActive(GameManager::instance()->AutoLevelUp() == 1);
}

void GUIManager::LoadMainView() {
  BoardManager* board = BoardManager::instance();
  if (!board->mainViewGrid) return;
  for (const Location& cell : mainTileView) {
    engine::GameObject* o = engine::Instantiate(board->blockCellTemplate, board->mainViewGrid.get());
    if (!o) continue;
    engine::Vec2 p = BoardManager::CalculatePosition(cell);
    o->localPosition({p.x, p.y, 0.f});
  }
}

void GUIManager::SetMainViewActive(bool value) {
  if (BoardManager* board = BoardManager::instance(); board->mainViewGrid) board->mainViewGrid->SetActive(value);
  if (mainView) mainView->SetActive(value);
}

void GUIManager::HideMainView() { SetMainViewActive(false); }
void GUIManager::ShowMainView() { SetMainViewActive(true); }

void GUIManager::EffectShowMainView(std::function<void()> onComplete) {
  effectShowMainView = StartCoroutine(EffectShowMainView(0.125f, std::move(onComplete)));
}

engine::Routine GUIManager::EffectShowMainView(float time, std::function<void()> onComplete) {
  for (int i = 0; i < 3; ++i) {
    SetMainViewActive(true);
    co_await engine::WaitForSeconds(time);
    SetMainViewActive(false);
    co_await engine::WaitForSeconds(time);
  }
  SetMainViewActive(true);
  GameManager::instance()->gameState = GameState::Ready;
  if (onComplete) onComplete();
}

void GUIManager::ShowGameEnd(bool ended, bool finished, std::function<void()> idle) {
  // A second end while the first is on the screen (the options restarting the idle screen)
  // takes its place.
  if (gameEnd_) StopCoroutine(gameEnd_);
  gameEnd_ = StartCoroutine(GameEnd(ended, finished, std::move(idle)));
}

engine::Routine GUIManager::GameEnd(bool ended, bool finished, std::function<void()> idle) {
  if (ended) {
    // The score digits still hold the game's own score.
    showingGameOver_ = true;
    if (scoreLabel) scoreLabel->text("GAME OVER");
    co_await engine::WaitForSeconds(kGameOverSeconds);
    showingGameOver_ = false;
  }
  if (idle) idle();
  if (!finished) co_return;
  ++gameEnds_;
  // The name box, once it waits, has this end to itself; the rate prompt waits for a later one.
  const NamePrompt* name = NamePrompt::instance();
  const bool rate = RateDue() && !(name && name->Waiting());
  engine::Ref<GUIManager> self(this);
  auto afterAd = [self, rate] {
    if (self && rate) self->OfferRate();
  };
  AdsManager::instance()->ShowInterstitial(afterAd, afterAd);
}

void GUIManager::HintQuickDropOff() {
  if (quickDropHinted_ || !quickDropHint) return;
  quickDropHinted_ = true;
  StartCoroutine(QuickDropHint());
}

engine::Routine GUIManager::QuickDropHint() {
  quickDropHint->SetActive(true);
  co_await engine::WaitForSecondsRealtime(kQuickDropHintSeconds);
  if (quickDropHint) quickDropHint->SetActive(false);
}

bool GUIManager::DialogUp() const {
  if ((exitGame && exitGame->activeSelf()) || (ratePrompt && ratePrompt->activeSelf()) ||
      (option && option->activeSelf()))
    return true;
  const LeaderboardView* board = LeaderboardView::instance();
  return board && board->IsOpen();
}

bool GUIManager::RateDue() const {
  const std::string language = engine::Device::SystemLanguage();
  return Store().GetInt(GameConfig::RATE_STATUS_KEY_SAVE, 0) == 0 && AppLaunchCount() >= 3 && language != "ar" &&
         language != "id" && ratePrompt;
}

// Once the ad is closed, never under it, and never over another dialog or a new game.
void GUIManager::OfferRate() {
  const GameState state = GameManager::instance()->gameState;
  if (const NamePrompt* name = NamePrompt::instance(); name && name->Waiting()) return;
  if (state == GameState::Playing || state == GameState::Pause || !ratePrompt) return;
  if ((exitGame && exitGame->activeSelf()) || (option && option->activeSelf())) return;
  if (LeaderboardView* board = LeaderboardView::instance(); board && board->IsOpen()) return;
  ratePrompt->SetActive(true);
  rateEnd_ = gameEnds_;
}

void GUIManager::Shake() {
  engine::Tweens& tweens = engine::Tweens::Get();
  if (root) tweens.MovePath(root.get(), a, 0.1f, engine::Ease::InQuad);
  if (GameManager* game = GameManager::instance()) tweens.MovePath(game->gameObject(), b, 0.1f, engine::Ease::InQuad);
}

void GUIManager::Update() {
  bool back = engine::Input::GetKeyDown(engine::Key::Escape) || engine::Input::GetKeyDown(engine::Key::AcBack);
  if (!back || (exitGame && exitGame->activeSelf())) return;
  // The ad covers the app: back closes it once its close button is there, and nothing else.
  if (AdsManager::IsInstanceValid() && AdsManager::instance()->IsInterstitialShowing()) {
    AdsManager::instance()->CloseInterstitialByBack();
    return;
  }
  // The leaderboard lies over everything else it opens from (the about page, the idle screen).
  if (LeaderboardView* board = LeaderboardView::instance(); board && board->IsOpen()) {
    board->Back();
    return;
  }
  // The rate prompt is the top dialog while it is up: back answers it "not now".
  if (ratePrompt && ratePrompt->activeSelf()) {
    OnNoButtonClick();
    return;
  }
  if (!option || !option->activeSelf()) {
    if (exitGame) exitGame->SetActive(true);
    timeScaleExit = engine::Time::timeScale();
    engine::Time::timeScale(0.f);
    return;
  }
  OnBackInOptions();
}

void GUIManager::OnYesButtonClick() {
  engine::Device::OpenURL(GameConfig::APP_URL());
  Store().SetInt(GameConfig::RATE_STATUS_KEY_SAVE, 3);
  if (ratePrompt) ratePrompt->SetActive(false);
}

void GUIManager::OnNoButtonClick() {
  Store().SetInt(GameConfig::RATE_STATUS_KEY_SAVE, 1);
  if (ratePrompt) ratePrompt->SetActive(false);
}

void GUIManager::OnNeverButtonClick() {
  Store().SetInt(GameConfig::RATE_STATUS_KEY_SAVE, 2);
  if (ratePrompt) ratePrompt->SetActive(false);
}

void GUIManager::OnYesExitGameButtonClick() {
  if (engine::Engine* loop = engine::Engine::Active()) {
    engine::InputEvent quit{};
    quit.type = engine::InputEvent::Type::Quit;
    loop->Deliver(quit);  // quit handlers run (the game in progress is saved), then the loop ends
  }
}

void GUIManager::OnNoExitGameButtonClick() {
  if (exitGame) exitGame->SetActive(false);
  engine::Time::timeScale(timeScaleExit);
}

// Signing in to the game's own leaderboard: the player chooses a name in the leaderboard panel.
void GUIManager::Login(std::function<void()> loginSuccess) {
  if (LeaderboardView* view = LeaderboardView::instance()) view->ShowSignIn(std::move(loginSuccess));
}

// Back with the options panel open: the picker keeps its colour and closes, else the editor
// closes (choosing the custom skin), else the options are confirmed after an interstitial, or at
// once when none can be shown.
void GUIManager::OnBackInOptions() {
  Option* panel = optionPanel.get();
  if (panel && panel->colorPickerPanel && panel->colorPickerPanel->activeInHierarchy()) {
    panel->OnOkChooseColor();  // back keeps the picked colour
    return;
  }
  if (panel && panel->customColorPanel && panel->customColorPanel->activeInHierarchy()) {
    panel->OnCloseCustomColorButtonClick();
    return;
  }
  auto confirm = [] {
    if (GUIManager* gui = GUIManager::instance(); gui && gui->optionPanel) gui->optionPanel->OnOkButtonClick();
  };
  AdsManager::instance()->ShowInterstitial(confirm, confirm);
}
