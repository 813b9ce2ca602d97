/*
 * Checks how single objects are made, found and replaced. SingletonMono looks in the current scene
 * when asked and creates a holder if there is none, Singleton keeps one plain object, and
 * GlobalData lets only the first object of a name live on through scene loads. Each test has its
 * own scene, so a component made in one does not serve the next.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "services/GlobalData.h"
#include "services/Singleton.h"
#include "services/SingletonMono.h"

namespace {

class Probe : public SingletonMono<Probe> {};
struct Plain {
  int value = 41;
};

namespace outer::inner {
struct Nested {};
template <class T>
struct Holder {};
}  // namespace outer::inner

class SingletonTest : public ::testing::Test {
 protected:
  SingletonTest() { engine::Time::Reset(); }
  engine::Scene scene;
};

TEST_F(SingletonTest, CreatesANamedHolderOnceWhenNoneIsInTheScene) {
  EXPECT_FALSE(Probe::IsInstanceValid());
  Probe* first = Probe::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name(), "[@Probe]");
  EXPECT_EQ(Probe::instance(), first);
  EXPECT_EQ(scene.rootCount(), 1u);
  EXPECT_TRUE(Probe::IsInstanceValid());
}

TEST(BareTypeName, DropsNamespacesAndTemplateArguments) {
  EXPECT_EQ(BareTypeName<Probe>(), "Probe");
  EXPECT_EQ(BareTypeName<Plain>(), "Plain");
  EXPECT_EQ(BareTypeName<outer::inner::Nested>(), "Nested");
  EXPECT_EQ(BareTypeName<outer::inner::Holder<Plain>>(), "Holder");
  EXPECT_EQ(BareTypeName<engine::Scene>(), "Scene");
}

TEST_F(SingletonTest, FindsOnePlacedInTheSceneButOnlyOnRequest) {
  Probe* placed = scene.CreateObject("placed")->AddComponent<Probe>();
  EXPECT_FALSE(Probe::IsInstanceValid());  // placing it registers nothing
  EXPECT_EQ(Probe::instance(), placed);
  EXPECT_EQ(scene.rootCount(), 1u);
}

TEST_F(SingletonTest, AfterItsObjectIsDestroyedTheNextRequestMakesAnother) {
  Probe* first = Probe::instance();
  // The Ref turns false once its object is gone. Comparing `first` with `second` would prove
  // nothing, as the new object may get the old address.
  engine::Ref<Probe> firstRef(first);
  scene.DestroyImmediate(first->gameObject());
  EXPECT_FALSE(Probe::IsInstanceValid());
  Probe* second = Probe::instance();
  EXPECT_TRUE(second != nullptr && Probe::IsInstanceValid());
  EXPECT_FALSE(firstRef);
}

TEST_F(SingletonTest, PlainSingletonIsOneObject) {
  Plain& a = Singleton<Plain>::instance();
  a.value = 42;
  EXPECT_EQ(&Singleton<Plain>::instance(), &a);
  EXPECT_EQ(Singleton<Plain>::instance().value, 42);
}

TEST_F(SingletonTest, GlobalDataKeepsTheFirstOfANameAcrossLoads) {
  engine::LogCapture log;
  engine::GameObject* first = scene.CreateObject("Keeper");
  first->AddComponent<GlobalData>();
  engine::GameObject* second = scene.CreateObject("Keeper");
  engine::Ref<engine::GameObject> secondRef(second);
  // The second Keeper is destroyed inside this call, so `second` must not be used afterwards and
  // only the Ref is asked.
  second->AddComponent<GlobalData>();
  EXPECT_FALSE(secondRef);
  EXPECT_TRUE(log.Contains("info: Object [Keeper] exists. Destroy new one"));
  scene.CreateObject("Other");
  // Loading drops the unmarked "Other" and keeps the first Keeper, the same object and not a copy.
  scene.Load();
  ASSERT_EQ(scene.rootCount(), 1u);
  EXPECT_EQ(scene.GetRoot(0), first);
}

}  // namespace
