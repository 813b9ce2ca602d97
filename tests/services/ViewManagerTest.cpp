/*
 * These tests follow a view from its template to the screen. Prepare takes a list of views, makes
 * a hidden instance of each template under the ViewManager and drops views no longer listed;
 * SwitchView then shows one of the prepared views and hides the one before. Views must be prepared
 * before they can be switched to, as switching does not create them. The managers are reached
 * through static accessors, so the fixture builds a fresh scene for each test and clears the
 * templates and the scheduler afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/ViewTemplates.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "services/EmptyView.h"
#include "services/ResourceFactory.h"
#include "services/ResourceLoader.h"
#include "services/ResourceManager.h"
#include "services/View.h"
#include "services/ViewManager.h"
#include "services/ViewParams.h"

namespace {

using engine::Vec3;

// Records what the manager did to it, and the state it was in at the time.
class ProbeView : public View {
 public:
  // The base runs first, so the flag shows the state after View::Setup has had its turn. The
  // params pointer is kept for comparing addresses; it is valid only as long as the caller's
  // object.
  void Setup(const ViewParams* viewParams) override {
    View::Setup(viewParams);
    ++setups;
    lastParams = viewParams;
    activeAtSetup = gameObject()->activeInHierarchy();
  }
  void Refresh() override { ++refreshes; }

  int setups = 0;
  int refreshes = 0;
  const ViewParams* lastParams = nullptr;
  bool activeAtSetup = false;
};

struct LessonParams : ViewParams {
  int lesson = 3;
};

// Swaps a view's template for a probe laid out off-origin at another scale, as a template might be.
void UseProbe(const std::string& name, ViewIndex index) {
  // Uses the path of the real template, so it has to come after RegisterViewTemplates and before
  // Prepare. name and index are captured by value because the lambda runs later, when the
  // arguments may be gone. viewID must match the view asked for, or Prepare refuses the template.
  engine::Resources::Register("Prefabs/GUI/View/" + name, [name, index] {
    auto object = std::make_unique<engine::GameObject>(name);
    object->AddComponent<ProbeView>()->viewID = index;
    object->localPosition(Vec3{5.f, 7.f, 0.f});
    object->localScale(Vec3{3.f, 3.f, 1.f});
    return object;
  });
}

class ViewManagerTest : public ::testing::Test {
 protected:
  ViewManagerTest() {
    engine::Time::Reset();
    engine::Scheduler::Get().Clear();
    RegisterViewTemplates();
    scene = std::make_unique<engine::Scene>();
    loop = std::make_unique<engine::Engine>(*scene);
    driver = std::make_unique<engine::HeadlessDriver>(*loop);
  }
  // The loop was built on the scene and the driver on the loop, so they go in the reverse order of
  // their making.
  ~ViewManagerTest() override {
    driver.reset();
    loop.reset();
    scene.reset();
    engine::Scheduler::Get().Clear();
    engine::Resources::Clear();
    engine::Time::Reset();
  }

  static void Prepare(std::vector<ViewIndex> list) {
    ResourceFactory factory;
    factory.SetViews(std::move(list));
    ResourceManager::instance()->Prepare(factory);
  }
  static View* Get(ViewIndex index) { return ResourceManager::instance()->GetView(index); }
  // Null when the view is not prepared, and also when its template was not replaced through
  // UseProbe.
  static ProbeView* Probe(ViewIndex index) { return dynamic_cast<ProbeView*>(Get(index)); }
  static ViewManager& vm() { return *ViewManager::instance(); }
  // Reads the view's own flag, which the state of its parents does not change; a null view counts
  // as hidden.
  static bool Shown(View* view) { return view && view->gameObject()->activeSelf(); }
  // How many views under the manager are active: after a switch it must be exactly one.
  static int ShownCount() {
    engine::GameObject* holder = vm().gameObject();
    int shown = 0;
    for (size_t i = 0; i < holder->childCount(); ++i) shown += holder->GetChild(i)->activeSelf() ? 1 : 0;
    return shown;
  }

  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::Engine> loop;
  std::unique_ptr<engine::HeadlessDriver> driver;
};

const std::vector<ViewIndex> kAllViews = {
    ViewIndex::EmptyView,   ViewIndex::ChooseLesson,    ViewIndex::ChooseAlphaBet, ViewIndex::ChooseMiniGame,
    ViewIndex::YoutubeView, ViewIndex::YoutubeMainView, ViewIndex::ChooseNumber,
};

TEST_F(ViewManagerTest, EveryViewPreparesHiddenUnderTheManagerAndCanBeShown) {
  Prepare(kAllViews);
  for (ViewIndex index : kAllViews) {
    SCOPED_TRACE(ViewIndexName(index));
    View* view = Get(index);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewID, index);
    EXPECT_EQ(view->gameObject()->parent(), vm().gameObject());
    EXPECT_FALSE(Shown(view));
  }
  EXPECT_NE(dynamic_cast<EmptyView*>(Get(ViewIndex::EmptyView)), nullptr);
  // Equal counts mean that nothing but the views sits under the manager, which ShownCount relies
  // on.
  EXPECT_EQ(vm().gameObject()->childCount(), kAllViews.size());

  // Before any switch nothing is shown and the index reads as the empty view.
  EXPECT_EQ(vm().GetCurrentView(), nullptr);
  EXPECT_EQ(vm().GetCurrentViewIndex(), ViewIndex::EmptyView);
  EXPECT_EQ(ShownCount(), 0);

  ViewManager::Init();
  EXPECT_EQ(vm().GetCurrentView(), Get(ViewIndex::EmptyView));
  EXPECT_TRUE(Shown(Get(ViewIndex::EmptyView)));

  for (ViewIndex index : kAllViews) {
    SCOPED_TRACE(ViewIndexName(index));
    ViewManager::SwitchView(index);
    EXPECT_EQ(vm().GetCurrentViewIndex(), index);
    EXPECT_TRUE(Shown(Get(index)));
    EXPECT_EQ(ShownCount(), 1);
  }

  bool ran = false;
  // Given only an action, SwitchView goes to the empty view and runs the action before it returns.
  ViewManager::SwitchView([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(vm().GetCurrentView(), Get(ViewIndex::EmptyView));
  EXPECT_EQ(ShownCount(), 1);
}

TEST_F(ViewManagerTest, SwitchingFromAToBShowsBSetUpAtTheOriginAndHidesAAfterTheAction) {
  UseProbe("ChooseLesson", ViewIndex::ChooseLesson);
  UseProbe("ChooseAlphaBet", ViewIndex::ChooseAlphaBet);
  Prepare({ViewIndex::ChooseLesson, ViewIndex::ChooseAlphaBet});
  ProbeView* a = Probe(ViewIndex::ChooseLesson);
  ProbeView* b = Probe(ViewIndex::ChooseAlphaBet);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->gameObject()->localScale(), (Vec3{1.f, 1.f, 1.f}));

  ViewManager::SwitchView(ViewIndex::ChooseLesson);
  // Parks b far off, and the size below is set to non-zero values, so the zeros checked after the
  // switch must come from the switch itself.
  vm().MoveViewToStandByViewsArea(b);
  EXPECT_EQ(b->gameObject()->localPosition(), (Vec3{-1000000.f, 0.f, 0.f}));
  b->sizeDelta = {40.f, 12.f};

  LessonParams params;
  bool bReadyInAction = false, aStillShownInAction = false;
  // The flags are taken inside the action to catch the order: b is activated, then set up, then
  // the action runs, and a is hidden last.
  ViewManager::SwitchView(ViewIndex::ChooseAlphaBet, &params, [&] {
    bReadyInAction = Shown(b) && b->setups == 1;
    aStillShownInAction = Shown(a);
  });
  EXPECT_TRUE(bReadyInAction);
  EXPECT_TRUE(aStillShownInAction);
  EXPECT_TRUE(b->activeAtSetup);
  EXPECT_EQ(b->lastParams, &params);
  EXPECT_EQ(b->sizeDelta, (engine::Vec2{0.f, 0.f}));

  EXPECT_FALSE(Shown(a));
  EXPECT_TRUE(Shown(b));
  EXPECT_EQ(b->gameObject()->localPosition(), (Vec3{0.f, 0.f, 0.f}));
  EXPECT_EQ(vm().GetCurrentViewIndex(), ViewIndex::ChooseAlphaBet);
  EXPECT_EQ(vm().nextView, nullptr);

  vm().RefreshView();
  EXPECT_EQ(b->refreshes, 1);
  EXPECT_EQ(a->refreshes, 0);
}

TEST_F(ViewManagerTest, SwitchingToAViewThatIsNotPreparedLogsItAndKeepsTheShownView) {
  Prepare({ViewIndex::EmptyView, ViewIndex::ChooseLesson});
  ViewManager::SwitchView(ViewIndex::ChooseLesson);
  View* shown = Get(ViewIndex::ChooseLesson);

  struct Case {
    ViewIndex index;
    const char* line;
  };
  // The first has a template but was not prepared, the second names no view, and the third is
  // outside the named values, so its number is logged.
  const Case cases[] = {
      {ViewIndex::ChooseNumber, "error: [ViewManager] Not found ChooseNumber"},
      {ViewIndex::None, "error: [ViewManager] Not found None"},
      {static_cast<ViewIndex>(42), "error: [ViewManager] Not found 42"},
  };
  bool ran = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new capture for each case, so the single line expected below is this case's own.
    engine::LogCapture log;
    ViewManager::SwitchView(c.index, [&] { ran = true; });
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], c.line);
    EXPECT_FALSE(ran);
    EXPECT_EQ(vm().GetCurrentView(), shown);
    EXPECT_TRUE(Shown(shown));
    EXPECT_EQ(ShownCount(), 1);
  }
  // The refused action is dropped, not run by the next good switch.
  ViewManager::SwitchView(ViewIndex::EmptyView);
  EXPECT_FALSE(ran);
  EXPECT_EQ(vm().GetCurrentViewIndex(), ViewIndex::EmptyView);
}

TEST_F(ViewManagerTest, PrepareKeepsListedViewsDestroysTheRestAndNeverDoubles) {
  Prepare({ViewIndex::EmptyView, ViewIndex::ChooseLesson});
  // A Ref goes empty when its view is destroyed, which a plain pointer could not tell.
  engine::Ref<View> zero(Get(ViewIndex::EmptyView));
  View* one = Get(ViewIndex::ChooseLesson);
  ASSERT_TRUE(zero && one);

  Prepare({ViewIndex::ChooseLesson, ViewIndex::ChooseAlphaBet});
  // The lookup forgets the dropped view at once, although its object lives until the frame ends.
  EXPECT_EQ(Get(ViewIndex::EmptyView), nullptr);
  EXPECT_EQ(Get(ViewIndex::ChooseLesson), one);
  View* two = Get(ViewIndex::ChooseAlphaBet);
  ASSERT_NE(two, nullptr);
  driver->Step();  // the dropped view goes at the end of the frame
  EXPECT_FALSE(zero);
  EXPECT_EQ(vm().gameObject()->childCount(), 2u);

  // Asking again, or twice in one list, makes nothing new.
  Prepare({ViewIndex::ChooseAlphaBet, ViewIndex::ChooseLesson, ViewIndex::ChooseAlphaBet});
  EXPECT_EQ(Get(ViewIndex::ChooseLesson), one);
  EXPECT_EQ(Get(ViewIndex::ChooseAlphaBet), two);
  EXPECT_EQ(ResourceManager::instance()->views.size(), 2u);
  EXPECT_EQ(vm().gameObject()->childCount(), 2u);

  // A view destroyed behind the manager's back is made again on request.
  engine::DestroyImmediate(two->gameObject());
  Prepare({ViewIndex::ChooseLesson, ViewIndex::ChooseAlphaBet});
  EXPECT_NE(Get(ViewIndex::ChooseAlphaBet), nullptr);
  EXPECT_EQ(ResourceManager::instance()->views.size(), 2u);
}

TEST_F(ViewManagerTest, SwitchingToTheShownViewKeepsItShownSetsItUpAgainAndRunsTheAction) {
  UseProbe("ChooseLesson", ViewIndex::ChooseLesson);
  Prepare({ViewIndex::EmptyView, ViewIndex::ChooseLesson});
  ProbeView* lesson = Probe(ViewIndex::ChooseLesson);
  ViewManager::SwitchView(ViewIndex::ChooseLesson);

  bool ran = false;
  // Old and new view are the same here, so hiding the old one as in an ordinary switch would leave
  // nothing shown.
  ViewManager::SwitchView(ViewIndex::ChooseLesson, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(lesson->setups, 2);
  EXPECT_TRUE(Shown(lesson));
  EXPECT_EQ(vm().GetCurrentView(), lesson);
  EXPECT_EQ(ShownCount(), 1);
}

TEST_F(ViewManagerTest, AnActionThatSwitchesAgainLeavesOnlyTheLaterViewShown) {
  Prepare({ViewIndex::ChooseLesson, ViewIndex::ChooseAlphaBet, ViewIndex::ChooseNumber});
  ViewManager::SwitchView(ViewIndex::ChooseLesson);
  bool innerRan = false;
  // The inner switch finishes while the outer one is still inside its action. When the outer one
  // goes on, it must not make ChooseAlphaBet current again or hide ChooseNumber, and nextView has
  // to end up null.
  ViewManager::SwitchView(ViewIndex::ChooseAlphaBet,
                          [&] { ViewManager::SwitchView(ViewIndex::ChooseNumber, [&] { innerRan = true; }); });
  EXPECT_TRUE(innerRan);
  EXPECT_EQ(vm().GetCurrentViewIndex(), ViewIndex::ChooseNumber);
  EXPECT_FALSE(Shown(Get(ViewIndex::ChooseLesson)));
  EXPECT_FALSE(Shown(Get(ViewIndex::ChooseAlphaBet)));
  EXPECT_TRUE(Shown(Get(ViewIndex::ChooseNumber)));
  EXPECT_EQ(vm().nextView, nullptr);
}

TEST_F(ViewManagerTest, AFactoryWithoutAListChangesNothing) {
  Prepare({ViewIndex::EmptyView, ViewIndex::ChooseLesson});
  engine::LogCapture log;
  // A factory on which SetViews was not called is refused, not taken as an empty list, which would
  // drop both views. The step gives a delayed destruction the time to show.
  ResourceManager::instance()->Prepare(ResourceFactory{});
  driver->Step();
  EXPECT_TRUE(log.Contains("error: [ResourceManager] Prepare called without a view list"));
  EXPECT_NE(Get(ViewIndex::EmptyView), nullptr);
  EXPECT_NE(Get(ViewIndex::ChooseLesson), nullptr);
  EXPECT_EQ(vm().gameObject()->childCount(), 2u);
}

TEST_F(ViewManagerTest, RequestsWithoutAUsableTemplateAreSkippedWithAnErrorAndLeaveNothingBehind) {
  // Drops the fixture's templates, so EmptyView has none at all. Of the three registered here, the
  // first has no View, the second has one with another viewID, and the third is usable. A wrong
  // viewID is reported in the same words as a missing View.
  engine::Resources::Clear();
  engine::Resources::Register("Prefabs/GUI/View/ChooseLesson",
                              [] { return std::make_unique<engine::GameObject>("ChooseLesson"); });
  engine::Resources::Register("Prefabs/GUI/View/ChooseAlphaBet", [] {
    auto object = std::make_unique<engine::GameObject>("ChooseAlphaBet");
    object->AddComponent<View>()->viewID = ViewIndex::ChooseNumber;
    return object;
  });
  engine::Resources::Register("Prefabs/GUI/View/ChooseNumber", [] {
    auto object = std::make_unique<engine::GameObject>("ChooseNumber");
    object->AddComponent<View>()->viewID = ViewIndex::ChooseNumber;
    return object;
  });

  engine::LogCapture log;
  Prepare({ViewIndex::None, ViewIndex::EmptyView, ViewIndex::ChooseLesson, ViewIndex::ChooseAlphaBet,
           static_cast<ViewIndex>(42), ViewIndex::ChooseNumber});
  EXPECT_TRUE(log.Contains("error: [ResourceManager] No template name for view None"));
  EXPECT_TRUE(log.Contains("error: [ResourceManager] No template name for view 42"));
  EXPECT_TRUE(log.Contains("error: [ResourceManager] Missing view template Prefabs/GUI/View/EmptyView"));
  EXPECT_TRUE(log.Contains("error: [ResourceManager] Template Prefabs/GUI/View/ChooseLesson has no View"));
  EXPECT_TRUE(log.Contains("error: [ResourceManager] Template Prefabs/GUI/View/ChooseAlphaBet has no View"));

  // Only the good one is prepared; the broken instances are gone at once.
  ASSERT_EQ(ResourceManager::instance()->views.size(), 1u);
  EXPECT_NE(Get(ViewIndex::ChooseNumber), nullptr);
  EXPECT_EQ(vm().gameObject()->childCount(), 1u);
  // An instance that was made, then refused and left behind would be found under its template's
  // name.
  EXPECT_EQ(scene->FindByPath("ChooseLesson"), nullptr);
  EXPECT_EQ(scene->FindByPath("ChooseAlphaBet"), nullptr);
}

TEST_F(ViewManagerTest, ALoaderPreparesItsViewsWhenCreated) {
  // AddComponent alone does the work: no frame is stepped before the views are looked up, and they
  // stay hidden until a switch.
  scene->CreateObject("Loader")->AddComponent<ResourceLoader>(
      std::vector<ViewIndex>{ViewIndex::ChooseMiniGame, ViewIndex::YoutubeView});
  EXPECT_NE(Get(ViewIndex::ChooseMiniGame), nullptr);
  EXPECT_NE(Get(ViewIndex::YoutubeView), nullptr);
  EXPECT_EQ(ResourceManager::instance()->views.size(), 2u);
  EXPECT_EQ(ShownCount(), 0);
}

}  // namespace
