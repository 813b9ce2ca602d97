/*
 * Drives a scene and its frame loop by hand and checks what the objects in it experience. A
 * recording component appends each hook it receives to the fixture's shared events list, so most
 * tests set up objects, call Step to run frames, then compare that list or the objects left
 * behind. Hooks that fire while objects are being set up land in the same list, so tests that care
 * about a single frame clear it just before stepping.
 */
#include "EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

using namespace engine;

namespace {

// Writes every hook it receives, so orders can be compared whole.
class Hooks : public Component {
 public:
  // The log is held by reference, so it must outlive the component; several components can share
  // one log, and the tag tells their entries apart.
  Hooks(std::vector<std::string>& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }
  void Note(const char* what) { log_.push_back(tag_ + "." + what); }

 private:
  std::vector<std::string>& log_;
  std::string tag_;
};

using SceneTest = EngineTest;

TEST_F(SceneTest, LifecycleHooksInOrder) {
  GameObject* o = scene->CreateObject("o");
  Hooks* h = o->AddComponent<Hooks>(events, "h");
  // The first of these two frames gives Start and Update, the second Update alone. The frame run
  // while the object is inactive adds nothing, and switching it back on repeats OnEnable but
  // neither Awake nor Start.
  Step(2);
  o->SetActive(false);
  Step(1);
  o->SetActive(true);
  DestroyImmediate(o);
  // h is stale by now and serves only to build a Ref, which has to come out empty.
  EXPECT_FALSE(Ref<Hooks>(h));
  EXPECT_EQ(events, (std::vector<std::string>{"h.Awake", "h.OnEnable", "h.Start", "h.Update", "h.Update",
                                              "h.OnDisable", "h.OnEnable", "h.OnDisable", "h.OnDestroy"}));
}

TEST_F(SceneTest, FramePhasesRunInTheirOrder) {
  GameObject* o = scene->CreateObject("o");
  Hooks* h = o->AddComponent<Hooks>(events, "h");
  // The coroutine reaches h through the lambda object, not through a copy in its own frame, so
  // routine must stay in scope for as long as the coroutine can be resumed.
  auto routine = [&]() -> Routine {
    for (;;) {
      co_await NextFrame();
      h->Note("routine");
    }
  };
  h->StartCoroutine(routine());
  GameObject* doomed = scene->CreateObject("doomed");
  doomed->AddComponent<Hooks>(events, "d");
  loop->SetRenderer([&] { events.push_back("render"); });
  InputEvent key{};
  key.type = InputEvent::Type::KeyDown;
  struct Listener : InputListener {
    std::vector<std::string>& log;
    explicit Listener(std::vector<std::string>& l) : log(l) {}
    void OnInput(const InputEvent&) override { log.push_back("input"); }
    void OnInputDelivered() override { log.push_back("delivered"); }
  } listener(events);
  loop->AddListener(&listener);
  loop->PushEvent(key);
  loop->PostAction([&] { events.push_back("action"); });
  // Only marks the object: it still gets its Start and Update in the coming frame.
  Destroy(doomed);
  // Drops the Awake and OnEnable entries made by AddComponent, leaving just the one frame to
  // compare.
  events.clear();
  Step(1);
  // The posted action runs between the input and the delivered notice. Both Starts come before
  // either Update, the coroutine resumes after the Updates, and the doomed object is torn down
  // after rendering.
  EXPECT_EQ(events, (std::vector<std::string>{"input", "action", "delivered", "h.Start", "d.Start", "h.Update",
                                              "d.Update", "h.routine", "render", "d.OnDisable", "d.OnDestroy"}));
  // The listener is a local of this test while the loop belongs to the fixture, so it has to be
  // unhooked before it goes out of scope.
  loop->RemoveListener(&listener);
}

TEST_F(SceneTest, EndOfFrameDestroyAndRefs) {
  GameObject* parent = scene->CreateObject("parent");
  GameObject* child = parent->CreateChild("child");
  Hooks* h = child->AddComponent<Hooks>(events, "c");
  Ref<GameObject> parentRef(parent), childRef(child);
  Ref<Hooks> hookRef(h);
  Destroy(parent);
  EXPECT_TRUE(parentRef);
  EXPECT_TRUE(childRef);
  // The end of this frame takes the child and its component along with the parent, though only the
  // parent was passed to Destroy.
  Step(1);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(hookRef);
  EXPECT_EQ(hookRef.get(), nullptr);
  EXPECT_EQ(scene->rootCount(), 0u);
  EXPECT_EQ(scene->FindFirstObjectOfType<Hooks>(), nullptr);
}

TEST_F(SceneTest, HierarchyTransformsAndFind) {
  GameObject* grid = scene->CreateObject("grid");
  grid->localPosition({1.f, 2.f, 0.f});
  grid->localScale({2.f, 2.f, 1.f});
  GameObject* cell = grid->CreateChild("cell");
  cell->localPosition({0.25f, 0.5f, 0.f});
  // Parent position plus parent scale times local position: 1 + 2 * 0.25 = 1.5, and for y 2 + 2 *
  // 0.5 = 3.
  EXPECT_FLOAT_EQ(cell->position().x, 1.5f);
  EXPECT_FLOAT_EQ(cell->position().y, 3.f);
  EXPECT_EQ(scene->FindByPath("grid/cell"), cell);
  GameObject* other = scene->CreateObject("other");
  cell->SetParent(other);
  EXPECT_EQ(grid->childCount(), 0u);
  EXPECT_EQ(other->GetChild(0), cell);
  cell->SetParent(cell);  // refused, logged
  EXPECT_EQ(cell->parent(), other);
}

TEST_F(SceneTest, FindFirstActiveComponentAndKeepAcrossLoad) {
  GameObject* a = scene->CreateObject("a");
  a->AddComponent<Hooks>(events, "a");
  GameObject* b = scene->CreateObject("b");
  Hooks* hb = b->AddComponent<Hooks>(events, "b");
  // The object created first is switched off, so the search must pass over it and return the
  // component on b.
  a->SetActive(false);
  EXPECT_EQ(scene->FindFirstObjectOfType<Hooks>(), hb);
  scene->DontDestroyOnLoad(b);
  scene->Load();
  EXPECT_EQ(scene->rootCount(), 1u);
  EXPECT_EQ(scene->GetRoot(0), b);
}

TEST_F(SceneTest, TemplatesInstantiateFreshCopiesAndMissingPathsAreEmpty) {
  // The factory writes to this fixture's events through the captured this, so the registration
  // must not be used once the fixture is gone; hence the Clear at the end.
  Resources::Register("Prefabs/Test/Cell", [this] {
    auto o = std::make_unique<GameObject>("Cell");
    o->AddComponent<Hooks>(events, "cell");
    o->CreateChild("inner");
    return o;
  });
  GameObject* parent = scene->CreateObject("parent");
  GameObject* one = Instantiate(Resources::Load("Prefabs/Test/Cell"), parent);
  GameObject* two = Instantiate(Resources::Load("Prefabs/Test/Cell"), parent);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one, two);
  EXPECT_EQ(parent->childCount(), 2u);
  EXPECT_EQ(one->childCount(), 1u);
  // One Awake and OnEnable pair per instance; no Start, because no frame has been stepped.
  EXPECT_EQ(events, (std::vector<std::string>{"cell.Awake", "cell.OnEnable", "cell.Awake", "cell.OnEnable"}));
  EXPECT_FALSE(Resources::Load("Prefabs/Test/Missing"));
  EXPECT_EQ(Instantiate(Resources::Load("Prefabs/Test/Missing"), parent), nullptr);
  Resources::Clear();
}

TEST_F(SceneTest, AppEventsReachEveryComponent) {
  scene->CreateObject("o")->AddComponent<Hooks>(events, "h");
  events.clear();
  for (auto type : {InputEvent::Type::Background, InputEvent::Type::Background, InputEvent::Type::Foreground,
                    InputEvent::Type::Quit}) {
    InputEvent e{};
    e.type = type;
    loop->PushEvent(e);
  }
  Step(1);
  // The quit request does not cut the frame short: Start and Update still follow the Quit hook.
  EXPECT_TRUE(loop->quitRequested());
  // A second Background while already in the background is not repeated.
  EXPECT_EQ(events, (std::vector<std::string>{"h.Pause", "h.Resume", "h.Quit", "h.Start", "h.Update"}));
}

}  // namespace
