#pragma once
#include <functional>

#include "engine/Color.h"
#include "engine/Ref.h"
#include "services/SingletonMono.h"
#include "services/View.h"
#include "services/ViewIndex.h"
#include "services/ViewParams.h"

// Shows one prepared view at a time. Prepared views wait inactive under this object.
class ViewManager : public SingletonMono<ViewManager> {
 public:
  engine::Vec3 standByPos{-1000000.f, 0.f, 0.f};
  engine::Vec3 originPos{0.f, 0.f, 0.f};
  engine::Ref<View> currentView;
  engine::Ref<View> nextView;
  ViewIndex curViewIndex = ViewIndex::EmptyView;
  std::function<void()> switchAction;

  // Static ones act on instance(). The action runs once the new view is active and set up,
  // before the old one is hidden; it does not run when the view is not found.
  static void SwitchView(ViewIndex viewID);
  static void SwitchView(ViewIndex viewID, std::function<void()> action);
  static void SwitchView(ViewIndex viewID, const ViewParams* viewParams, std::function<void()> action);
  static void SwitchView(std::function<void()> action);  // to EmptyView
  static void Init();

  void PrepareView(View* view);
  void MoveViewToStandByViewsArea(View* view);
  View* GetCurrentView() const;
  ViewIndex GetCurrentViewIndex() const;
  void RefreshView();

 private:
  void _SwitchView(ViewIndex viewID, const ViewParams* viewParams, std::function<void()> action);
  void MoveViewToCamera(View* view);
  void UnloadResources(bool forceUnload);
};
