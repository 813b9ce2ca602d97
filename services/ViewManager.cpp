#include "services/ViewManager.h"

#include <utility>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "services/ResourceManager.h"

void ViewManager::SwitchView(ViewIndex viewID) { SwitchView(viewID, nullptr, nullptr); }

void ViewManager::SwitchView(ViewIndex viewID, std::function<void()> action) {
  SwitchView(viewID, nullptr, std::move(action));
}

void ViewManager::SwitchView(ViewIndex viewID, const ViewParams* viewParams, std::function<void()> action) {
  if (ViewManager* manager = instance()) manager->_SwitchView(viewID, viewParams, std::move(action));
}

void ViewManager::SwitchView(std::function<void()> action) {
  SwitchView(ViewIndex::EmptyView, nullptr, std::move(action));
}

void ViewManager::Init() {
  if (ViewManager* manager = instance()) SwitchView(manager->curViewIndex);
}

void ViewManager::PrepareView(View* view) {
  if (!view) return;
  engine::GameObject* object = view->gameObject();
  object->SetParent(gameObject());
  object->localScale(engine::Vec3{1.f, 1.f, 1.f});
  object->SetActive(false);
}

void ViewManager::MoveViewToStandByViewsArea(View* view) {
  if (view) view->gameObject()->localPosition(standByPos);
}

void ViewManager::MoveViewToCamera(View* view) {
  if (view) view->gameObject()->localPosition(originPos);
}

View* ViewManager::GetCurrentView() const { return currentView.get(); }

ViewIndex ViewManager::GetCurrentViewIndex() const {
  return currentView ? currentView->viewID : ViewIndex::EmptyView;
}

void ViewManager::RefreshView() {
  if (currentView) currentView->Refresh();
}

void ViewManager::UnloadResources(bool /*forceUnload*/) {
  if (currentView) currentView->UnloadResource();
}

void ViewManager::_SwitchView(ViewIndex viewID, const ViewParams* viewParams, std::function<void()> action) {
  switchAction = std::move(action);
  // A switch still under way (its action is switching again) loses its view.
  if (nextView) nextView->gameObject()->SetActive(false);
  nextView = ResourceManager::instance()->GetView(viewID);
  if (!nextView) {
    engine::Log::Error("[ViewManager] Not found " + ViewIndexName(viewID));
    return;
  }
  engine::Ref<View> target = nextView;
  // Setup or the action may switch again or destroy the view: then the later state stands.
  auto superseded = [&] {
    if (target && nextView == target) return false;
    if (!target) nextView.reset();
    return true;
  };
  target->gameObject()->SetActive(true);
  target->Setup(viewParams);
  if (superseded()) return;
  if (switchAction) {
    // Taken out before it runs, so an action that switches again keeps its own action.
    std::function<void()> run = std::move(switchAction);
    switchAction = nullptr;
    run();
    if (superseded()) return;
  }
  // Switching to the shown view must not hide it.
  if (currentView && currentView != target) currentView->gameObject()->SetActive(false);
  currentView = target;
  MoveViewToCamera(target.get());
  nextView.reset();
}
