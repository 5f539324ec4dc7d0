// The frame order, object lifecycle, handles and the missing-reference guard.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using testsupport::TestRuntime;

namespace {

// Points at the running test's list. It is null outside a test, so callbacks that come while the
// runtime is torn down are dropped.
std::vector<std::string>* g_calls = nullptr;

// Notes each callback as "label.callback" in the shared list, so a test can compare the order of
// calls across components. Until a test sets the label, the notes carry "r".
class Recorder : public Component {
 public:
  std::string label = "r";
  Ref<SceneObject> other;
  int value = 0;
  // These names are how the outside reaches the members: a scene's JSON sets "label", and call,
  // invoke and invokeRepeating look up "Poke" or "UseOther".
  static void reflect(ClassBuilder<Recorder>& b) {
    b.field("label", &Recorder::label).field("other", &Recorder::other).field("value", &Recorder::value);
    b.op("Poke", &Recorder::Poke).op("Add", &Recorder::Add).op("UseOther", &Recorder::UseOther);
  }
  void Poke() { note("Poke"); }
  void Add(int n) { value += n; }
  void UseOther() {
    other->setActive(false);  // throws when `other` is empty
    note("after UseOther");
  }
  void note(const std::string& what) {
    if (g_calls) g_calls->push_back(label + "." + what);
  }

 protected:
  void onCreate() override { note("create"); }
  void onStart() override { note("start"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void update() override { note("update"); }
  void fixedUpdate() override { note("fixed"); }
  void lateUpdate() override { note("late"); }
};

// Runs whatever the test hands it in its update, fixed update and late update.
class Switcher : public Component {
 public:
  // The hooks are read at each call, so a test can swap them between frames; an empty one does
  // nothing.
  std::function<void()> onUpdate;
  std::function<void()> onFixed;
  std::function<void()> onLate;

 protected:
  void update() override {
    if (onUpdate) onUpdate();
  }
  void fixedUpdate() override {
    if (onFixed) onFixed();
  }
  void lateUpdate() override {
    if (onLate) onLate();
  }
};

// Gives each test its own runtime and list of calls. The list is declared before the runtime and
// so outlives it.
struct CoreTest : ::testing::Test {
  std::vector<std::string> calls;
  TestRuntime t{{.withGame = false}};
  void SetUp() override {
    g_calls = &calls;
    // Registered by name so that a scene loaded from JSON can ask for a component of type
    // "Recorder".
    t->registry().add<Recorder>("Recorder");
    t->registry().add<Switcher>("Switcher");
  }
  void TearDown() override { g_calls = nullptr; }
  // Under an active parent, or none, create and enable have already run when this returns, noted
  // under the default label "r". Tests that compare whole lists therefore clear them first.
  Recorder& add(const std::string& name, const std::string& label, SceneObject* parent = nullptr) {
    auto& o = t->createObject(name, parent);
    auto& r = o.addComponent<Recorder>();
    r.label = label;
    return r;
  }
};

}  // namespace

TEST_F(CoreTest, FrameOrderOfOneComponent) {
  t->time().setTimeScale(1.0f);
  add("A", "a");  // create and enable run at once: the label is set after them
  calls.clear();
  t.frames(1, 0.02);
  // start, one fixed step (0.02 s), update, late
  EXPECT_EQ(calls, (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(CoreTest, FixedStepsFollowScaledTime) {
  add("A", "a");
  t.frames(1);
  // The steps due are scale * realDt * frames / 0.02: at scale 0.5, four frames of 0.02 s make
  // 0.04 s of game time and so 2 steps. At scale 0 no fixed step runs, yet update is still called
  // every frame. In the last case each frame is worth 2.5 steps, so the half left by one must
  // carry over to the next to make 5.
  struct Case {
    float scale;
    double realDt;
    int frames;
    int fixedSteps;
  } cases[] = {{1.0f, 0.02, 5, 5}, {0.0f, 0.02, 5, 0}, {0.5f, 0.02, 4, 2}, {2.0f, 0.02, 3, 6}, {1.0f, 0.05, 2, 5}};
  for (const auto& c : cases) {
    t->time().setTimeScale(c.scale);
    calls.clear();
    t.frames(c.frames, c.realDt);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.fixed"), c.fixedSteps) << "scale " << c.scale;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.update"), c.frames);
  }
}

TEST_F(CoreTest, AFrameBeyondTheStepCapLeavesNoBacklogForTheFramesAfter) {
  add("A", "a");
  t.frames(1);
  t->time().setTimeScale(1e6f);  // one frame of 20,000 s: far more than the cap of steps
  calls.clear();
  t.frames(1, 0.02);
  // 20,000 s would be a million steps of 0.02 s. The frame runs 10,000 of them and the rest are
  // dropped, not owed.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.fixed"), 10000);
  t->time().setTimeScale(1.0f);
  calls.clear();
  t.frames(3, 0.02);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.fixed"), 3) << "back to one step a frame";
}

TEST_F(CoreTest, DisabledComponentGetsNoUpdatesAndStartWaitsForEnable) {
  auto& o = t->createObject("A");
  auto& r = o.addComponent<Recorder>();
  r.label = "a";
  r.setEnabled(false);
  // Clears the notes of create, enable and disable, so that the two frames must add nothing, not
  // even a start.
  calls.clear();
  t.frames(2);
  EXPECT_TRUE(calls.empty());
  r.setEnabled(true);
  t.frames(1, 0.01);
  // Whether a fixed step falls in this 0.01 s frame depends on the time left over from the frames
  // before, so it is taken out of the comparison.
  std::erase(calls, "a.fixed");
  EXPECT_EQ(calls, (std::vector<std::string>{"a.enable", "a.start", "a.update", "a.late"}));
}

TEST_F(CoreTest, CreateRunsWhenTheObjectIsFirstActive) {
  auto& parent = t->createObject("P");
  parent.setActive(false);
  auto& child = t->createObject("C", &parent);
  auto& r = child.addComponent<Recorder>();
  // Under a hidden parent addComponent runs neither create nor enable, so here the label is set in
  // time for both.
  r.label = "c";
  EXPECT_TRUE(calls.empty());
  parent.setActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.create", "c.enable"}));
  calls.clear();
  parent.setActive(false);
  // Hiding takes back only the enable; create belongs to the first showing.
  EXPECT_EQ(calls, (std::vector<std::string>{"c.disable"}));
  // Hiding the parent leaves the child's own flag alone, which is why showing the parent is enough
  // to bring the child back.
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
}

TEST_F(CoreTest, DestructionHappensAtEndOfFrameChildrenFirst) {
  auto& p = add("P", "p");
  add("C", "c", &p.object());
  Ref<SceneObject> parentRef(&p.object());
  Ref<Recorder> compRef(&p);
  calls.clear();
  t->destroy(p.object());
  EXPECT_TRUE(parentRef.valid()) << "still there until the end of the frame";
  t.frames(1, 0.01);
  // The objects live through this frame and may get their ordinary callbacks first, so only the
  // last four notes are compared.
  const std::vector<std::string> tail(calls.end() - 4, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"c.disable", "c.destroy", "p.disable", "p.destroy"}));
  EXPECT_FALSE(parentRef.valid());
  EXPECT_FALSE(compRef.valid());
  EXPECT_TRUE(parentRef == nullptr) << "a stale handle equals an empty one";
  EXPECT_EQ(t->findPath("P/C"), nullptr);
}

TEST_F(CoreTest, DelayedDestructionUsesGameTime) {
  auto& r = add("A", "a");
  Ref<SceneObject> ref(&r.object());
  t->destroy(r.object(), 1.0);
  t->time().setTimeScale(0.5f);
  // The delay counts scaled time: 1.9 s at half speed is 0.95 s, just short of the 1 s asked for.
  // The next 0.2 s brings it to 1.05 s.
  t.run(1.9, 0.1);
  EXPECT_TRUE(ref.valid());
  t.run(0.2, 0.1);
  EXPECT_FALSE(ref.valid());
}

TEST_F(CoreTest, StaleHandlesAfterSlotReuse) {
  auto& a = t->createObject("A");
  Ref<SceneObject> old(&a);
  t->destroy(a);
  t.frames(1);
  auto& b = t->createObject("B");  // likely reuses the slot
  EXPECT_FALSE(old.valid());
  // Must hold whether or not B took A's slot: an old handle may not come to mean a newer object.
  // Calling get on it is allowed, while going through the arrow throws.
  EXPECT_NE(old.get(), &b);
  EXPECT_THROW(old->name(), MissingReferenceError);
}

TEST_F(CoreTest, MissingReferenceIsCaughtAtTheCallbackEdge) {
  // The Recorder's `other` is left empty, so UseOther throws on its first line.
  auto& r = add("Holder", "h");
  t.frames(1);
  calls.clear();
  // The exception stops inside call, which reports it as a false result and an error line, so the
  // caller needs no try block.
  EXPECT_FALSE(t->call(r, "UseOther"));
  EXPECT_TRUE(std::find(calls.begin(), calls.end(), "h.after UseOther") == calls.end()) << "rest of the callback skipped";
  const auto& last = t->log().lines().back();
  EXPECT_EQ(last.level, LogLevel::Error);
  EXPECT_NE(last.text.find("Missing reference in scene \"Untitled\", object \"Holder\", component Recorder, callback UseOther"),
            std::string::npos)
      << last.text;
  // The game goes on.
  t.frames(2);
  EXPECT_GE(std::count(calls.begin(), calls.end(), "h.update"), 2);
}

TEST_F(CoreTest, UnknownOperationLogsOneLine) {
  auto& r = add("A", "a");
  const auto before = t->log().lines().size();
  EXPECT_FALSE(t->call(r, "Nope"));
  // A delayed call with an unknown name is refused when it is asked for, not when it falls due. It
  // logs its line now and leaves nothing pending.
  EXPECT_FALSE(t->invoke(r, "Nope", 1.0));
  ASSERT_EQ(t->log().lines().size(), before + 2);
  EXPECT_TRUE(t->log().contains("No operation \"Nope\" on Recorder"));
  EXPECT_EQ(t->pendingInvokes(), 0u);
}

TEST_F(CoreTest, ReparentingKeepsWorldPlacement) {
  auto& parent = t->createObject("P");
  parent.setPosition({10, 0, 0});
  parent.setEulerAngles({0, 90, 0});
  parent.setLocalScale({2, 2, 2});
  auto& child = t->createObject("C");
  child.setPosition({10, 0, 5});
  child.setEulerAngles({0, 0, 30});
  child.setParent(&parent);
  EXPECT_NEAR(glm::distance(child.position(), Vec3(10, 0, 5)), 0.0f, 1e-4f);
  EXPECT_TRUE(sameRotation(child.rotation(), quatFromEuler({0, 0, 30})));
  // The child lies 5 along world z from the parent. Turned 90 degrees about y, the parent has its
  // own x axis along world -z, so the offset is -5 on local x, and its scale of 2 halves that to
  // -2.5.
  EXPECT_NEAR(glm::distance(child.localPosition(), Vec3(-2.5f, 0, 0)), 0.0f, 1e-4f);
  // The child keeps its world size of 1 under a parent of scale 2, so its local scale has to
  // shrink to match.
  EXPECT_NEAR(glm::distance(child.lossyScale(), Vec3(1, 1, 1)), 0.0f, 1e-4f);
  EXPECT_EQ(child.path(), "P/C");
  child.setParent(nullptr);
  EXPECT_NEAR(glm::distance(child.position(), Vec3(10, 0, 5)), 0.0f, 1e-4f);
  EXPECT_EQ(child.path(), "C");
  // Forward is local +z in world space.
  EXPECT_NEAR(glm::distance(parent.forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(CoreTest, LookupsSkipInactiveObjects) {
  auto& a = t->createObject("Same");
  a.setTag("Thing");
  auto& b = t->createObject("Same");
  b.setTag("Thing");
  // The first made of the two is hidden, so a lookup that ignored activity would return it instead
  // of b.
  a.setActive(false);
  EXPECT_EQ(t->find("Same"), &b);
  EXPECT_EQ(t->findWithTag("Thing"), &b);
  EXPECT_EQ(t->findAllWithTag("Thing").size(), 1u);
  // Unlike the lookups by name and tag, this list holds hidden objects too.
  EXPECT_EQ(t->allObjects().size(), 2u);
}

TEST_F(CoreTest, UpdatePassesKeepCreationOrderAsComponentsAreSwitched) {
  auto& a = add("A", "a");
  auto& s = t->createObject("S").addComponent<Switcher>();
  auto& b = add("B", "b");
  auto& c = add("C", "c");
  t.frames(1);
  // Runs one frame with f as the update of S and returns the notes of that frame without the fixed
  // and late ones. S was made after A and before B and C, so A is behind it in the pass and the
  // other two are ahead.
  const auto pass = [&](std::function<void()> f) {
    s.onUpdate = std::move(f);
    calls.clear();
    t.frames(1, 0.01);
    std::erase_if(calls, [](const std::string& e) { return e.ends_with(".late") || e.ends_with(".fixed"); });
    return calls;
  };
  // Switched off after its call, or before it: called, or not; switched on ahead of the pass: called.
  c.setEnabled(false);
  EXPECT_EQ(pass([&] {
              a.setEnabled(false);
              b.setEnabled(false);
              c.setEnabled(true);
            }),
            (std::vector<std::string>{"a.update", "a.disable", "b.disable", "c.enable", "c.update"}));
  // Back on behind the pass: from the next frame, in creation order, not in the order switched on.
  EXPECT_EQ(pass([&] {
              // B is ahead of S and still gets its update in this pass; A is behind and has to
              // wait. C is hidden before its turn comes and is not called.
              b.setEnabled(true);
              a.setEnabled(true);
              c.object().setActive(false);
            }),
            (std::vector<std::string>{"b.enable", "a.enable", "c.disable", "b.update"}));
  EXPECT_EQ(pass({}), (std::vector<std::string>{"a.update", "b.update"}));
  t->destroy(b);
  t.frames(1);
  // C is ahead of S, so showing its object in the middle of the pass still earns it an update in
  // the same frame.
  EXPECT_EQ(pass([&] { c.object().setActive(true); }), (std::vector<std::string>{"a.update", "c.enable", "c.update"}));
}

TEST_F(CoreTest, ACallThatThrowsIsReportedAndItsPassGoesOn) {
  auto& a = add("A", "a");
  auto& s = t->createObject("S").addComponent<Switcher>();
  auto& b = add("B", "b");
  t->time().setTimeScale(1.0f);
  t.frames(1);
  int switcherCalls = 0;
  enum Pass { Update, Fixed, Late };
  // Each case names the pass S throws in, what it does just before, the notes expected from that
  // pass, and how often S is called in the frame after. The exception alone does not switch S off,
  // so that count is 0 only where S disabled itself.
  struct Case {
    const char* what;
    Pass pass;
    std::function<void()> before;  // what the throwing call does first
    std::vector<std::string> calls;  // of that pass
    int switcherCallsNextFrame;
  } cases[] = {
      {"throws in update", Update, [] {}, {"a.update", "b.update"}, 1},
      {"throws in fixed update", Fixed, [] {}, {"a.fixed", "b.fixed"}, 1},
      {"throws in late update", Late, [] {}, {"a.late", "b.late"}, 1},
      {"switches itself off, then throws", Update, [&] { s.setEnabled(false); }, {"a.update", "b.update"}, 0},
      {"switches the next one off, then throws", Update, [&] { b.setEnabled(false); }, {"a.update", "b.disable"}, 1},
      {"switches the one before off and on, then throws", Update, [&] {
         // A has had its update by now, so going off and on again must not bring it a second one
         // in this pass.
         a.setEnabled(false);
         a.setEnabled(true);
       }, {"a.update", "a.disable", "a.enable", "b.update"}, 1},
  };
  for (const auto& c : cases) {
    std::function<void()> body = [&] {
      ++switcherCalls;
      c.before();
      throw std::runtime_error("boom");
    };
    // A reference to the chosen member, so the two assignments to hook below change S itself.
    std::function<void()>& hook = c.pass == Fixed ? s.onFixed : c.pass == Late ? s.onLate : s.onUpdate;
    hook = body;
    calls.clear();
    const auto logged = t->log().lines().size();
    t.frames(1, 0.02);  // one fixed step
    // From here S only counts its calls, so the next frame shows whether it still takes part in
    // the pass.
    hook = [&] { ++switcherCalls; };
    const char* const suffixes[] = {".update", ".fixed", ".late"};
    // Keeps the notes of the pass under test and, by the ending "able", those of enable and
    // disable.
    std::erase_if(calls, [&](const std::string& e) { return !e.ends_with(suffixes[c.pass]) && !e.ends_with("able"); });
    EXPECT_EQ(calls, c.calls) << c.what;
    ASSERT_EQ(t->log().lines().size(), logged + 1) << c.what;
    const std::string line = std::string("Error in scene \"Untitled\", object \"S\", component Switcher, callback ") +
                             (c.pass == Fixed ? "fixed update" : c.pass == Late ? "late update" : "update") + ": boom";
    EXPECT_NE(t->log().lines().back().text.find(line), std::string::npos) << c.what << ": " << t->log().lines().back().text;
    switcherCalls = 0;
    t.frames(1, 0.02);
    EXPECT_EQ(switcherCalls, c.switcherCallsNextFrame) << c.what;
    // Puts S and B back on with empty hooks and lets a frame pass, so a case does not start from
    // what the one before switched.
    s.onFixed = s.onUpdate = s.onLate = nullptr;
    s.setEnabled(true);
    b.setEnabled(true);
    t.frames(1, 0.02);
  }
}

TEST_F(CoreTest, ComponentsSwitchedOnInBulkDuringAPassKeepCreationOrder) {
  std::vector<Recorder*> before, after;
  // Twenty components on each side of S in creation order: the first twenty are behind it in the
  // pass, the others ahead.
  for (int i = 0; i < 20; ++i) before.push_back(&add("A" + std::to_string(i), "a" + std::to_string(i)));
  auto& s = t->createObject("S").addComponent<Switcher>();
  for (int i = 0; i < 20; ++i) after.push_back(&add("B" + std::to_string(i), "b" + std::to_string(i)));
  t.frames(1);
  for (auto* group : {&before, &after})
    for (Recorder* r : *group) r->setEnabled(false);
  t.frames(2);  // the places they left are given up
  // Switched on again from the middle of the pass, the later ones first, and the call throws after:
  // those behind wait for the next frame, those ahead are called in this pass once each, in order.
  s.onUpdate = [&] {
    for (auto* group : {&after, &before})
      for (Recorder* r : *group) r->setEnabled(true);
    throw std::runtime_error("after switching");
  };
  std::vector<std::string> expected;
  // Enable runs inside setEnabled, so these notes come in the order of switching, the later group
  // first. Updates follow for that group alone, since the earlier one is already behind the pass.
  for (auto* group : {&after, &before})
    for (Recorder* r : *group) expected.push_back(r->label + ".enable");
  for (Recorder* r : after) expected.push_back(r->label + ".update");
  const auto updates = [&] {
    calls.clear();
    t.frames(1, 0.01);
    std::erase_if(calls, [](const std::string& e) { return e.ends_with(".late") || e.ends_with(".fixed"); });
    return calls;
  };
  EXPECT_EQ(updates(), expected);
  s.onUpdate = nullptr;
  // The next frame calls all forty in creation order, with no trace of the order they were
  // switched on in.
  expected.clear();
  for (auto* group : {&before, &after})
    for (Recorder* r : *group) expected.push_back(r->label + ".update");
  EXPECT_EQ(updates(), expected);
}

TEST_F(CoreTest, LookupsFollowSceneAndHierarchyOrderAsNamesAndTagsChange) {
  auto& kept = t->createObject("Dup");
  // A kept object is searched after those of the scene, so although it was made first it comes
  // last below.
  t->keepAcrossLoads(kept);
  auto& r1 = t->createObject("R1");
  auto& r2 = t->createObject("Dup");
  auto& child = t->createObject("Dup", &r1);  // made last, but comes before r2 in the hierarchy
  for (SceneObject* o : {&kept, &r2, &child}) o->setTag("T");
  EXPECT_EQ(t->find("Dup"), &child);
  EXPECT_EQ(t->findWithTag("T"), &child);
  EXPECT_EQ(t->findAllWithTag("T"), (std::vector<SceneObject*>{&child, &r2, &kept}));
  // No frame runs between these changes and the lookups, so a new name or tag has to count at
  // once.
  child.setName("Other");
  r2.setTag("U");
  EXPECT_EQ(t->find("Dup"), &r2);
  EXPECT_EQ(t->find("Other"), &child);
  EXPECT_EQ(t->findWithTag("T"), &child);
  EXPECT_EQ(t->findWithTag("U"), &r2);
  r1.setActive(false);
  EXPECT_EQ(t->find("Other"), nullptr);
  // Hiding R1 hides its child as well, and r2 now carries "U", so the kept object is the only
  // visible one left with "T".
  EXPECT_EQ(t->findWithTag("T"), &kept);
  t->destroy(r2);
  t.frames(1);
  EXPECT_EQ(t->find("Dup"), &kept);
  EXPECT_EQ(t->findWithTag("U"), nullptr);
  EXPECT_EQ(t->find("Missing"), nullptr);
}

TEST_F(CoreTest, ManyObjectsDestroyedInOneFrameLeaveTheRestInOrder) {
  std::vector<SceneObject*> roots;
  for (int i = 0; i < 6; ++i) roots.push_back(&t->createObject("R" + std::to_string(i)));
  auto& sibling = t->createObject("Q", roots[1]);
  t->createObject("Kept", roots[1]);
  auto& parent = t->createObject("P", roots[3]);
  auto& leaf = t->createObject("L", &parent);
  // The leaf goes first, then the root that takes its parent with it.
  for (SceneObject* o : {&leaf, roots[0], &sibling, roots[3], roots[4]}) t->destroy(*o);
  t.frames(1);
  const Scene& scene = *roots[1]->scene();
  // The roots that remain close up in their old order, although those removed stood at the start,
  // in the middle and near the end.
  EXPECT_EQ(scene.roots(), (std::vector<SceneObject*>{roots[1], roots[2], roots[5]}));
  ASSERT_EQ(roots[1]->childCount(), 1u);
  EXPECT_EQ(roots[1]->child(0)->name(), "Kept");
  EXPECT_EQ(t->findPath("R1/Q"), nullptr);
  EXPECT_EQ(t->find("P"), nullptr);
  // Ten objects were made and six are gone: R0, R3, R4, Q, L, and P, which was never named but
  // went with R3. R1, R2, R5 and Kept remain.
  EXPECT_EQ(t->allObjects().size(), 4u);
}

TEST_F(CoreTest, ComponentsOfFollowAddsDestroysMovesActivityAndLoads) {
  auto& a = add("A", "a");
  auto& p = t->createObject("P");
  p.addComponent<Switcher>();
  auto& b = add("B", "b", &p);
  auto& c = add("C", "c");
  const auto labels = [&](bool includeInactive) {
    std::vector<std::string> out;
    for (Recorder* r : t->componentsOf<Recorder>(includeInactive)) out.push_back(r->label);
    return out;
  };
  using L = std::vector<std::string>;
  // The steps build on each other, so their order matters. The expected lists follow the hierarchy
  // and not the order of creation: once B is moved under C, "b" comes after "c". Objects kept
  // across loads come after the scene's own.
  struct Step {
    const char* what;
    std::function<void()> act;
    L active, all;
    std::size_t switchers;
  } steps[] = {
      {"as made", [] {}, {"a", "b", "c"}, {"a", "b", "c"}, 1},
      {"moved under C", [&] { b.object().setParent(&c.object()); }, {"a", "c", "b"}, {"a", "c", "b"}, 1},
      {"C hidden", [&] { c.object().setActive(false); }, {"a"}, {"a", "c", "b"}, 1},
      {"one added to A", [&] { a.object().addComponent<Recorder>().label = "d"; }, {"a", "d"}, {"a", "d", "c", "b"}, 1},
      {"A kept across loads", [&] { t->keepAcrossLoads(a.object()); }, {"a", "d"}, {"c", "b", "a", "d"}, 1},
      {"a destroyed", [&] {
         // This destroys one component and not its object: A lives on with its second Recorder,
         // "d".
         t->destroy(a);
         t.frames(1);
       }, {"d"}, {"c", "b", "d"}, 1},
      {"the next scene loaded", [&] {
         // The load takes P, B and C away, and with P the only Switcher. A was kept, so "d"
         // remains, listed after the new scene's "n" and "m".
         t.load(nlohmann::json::parse(R"({"objects": [{"name": "N", "components": [{"type": "Recorder", "label": "n"}],
           "children": [{"name": "M", "components": [{"type": "Recorder", "label": "m"}]}]}]})"),
                "Next");
       }, {"n", "m", "d"}, {"n", "m", "d"}, 0},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(labels(false), step.active) << step.what;
    EXPECT_EQ(labels(true), step.all) << step.what;
    EXPECT_EQ(t->componentsOf<Switcher>(true).size(), step.switchers) << step.what;
  }
}

TEST_F(CoreTest, KeptObjectsSurviveSceneLoads) {
  auto& kept = t->createObject("Kept");
  t->keepAcrossLoads(kept);
  auto& gone = t->createObject("Gone");
  Ref<SceneObject> keptRef(&kept), goneRef(&gone);
  t.load(nlohmann::json{{"objects", nlohmann::json::array({{{"name", "New"}}})}}, "Next");
  EXPECT_TRUE(keptRef.valid());
  EXPECT_FALSE(goneRef.valid());
  EXPECT_EQ(t->activeScene()->name(), "Next");
  // The same address as before the load: the object itself is carried over, not rebuilt.
  EXPECT_EQ(t->find("Kept"), &kept);
}

TEST_F(CoreTest, SameInputsGiveTheSameTrace) {
  // Each run builds its own runtime from the same seed and makes the same changes at the same
  // frames: a repeating call, two frames hidden, then slowed time. Two runs can then be compared
  // as text.
  auto runOnce = [] {
    TestRuntime r({.withGame = false, .seed = 7});
    r->registry().add<Recorder>("Recorder");
    auto& o = r->createObject("A");
    auto& c = o.addComponent<Recorder>();
    c.invokeRepeating("Poke", 0.1, 0.25);
    for (int i = 0; i < 30; ++i) {
      r.frames(1);
      if (i == 10) o.setActive(false);
      if (i == 12) o.setActive(true);
      if (i == 20) r->time().setTimeScale(0.4f);
    }
    r->log().info(std::to_string(r->random().range(0, 1000)));
    std::string out;
    for (const auto& e : r->trace().recorded()) out += e.dump() + "\n";
    return out;
  };
  const std::string first = runOnce();
  // Two empty traces would also be equal, so the first must be shown to hold something.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, runOnce());
}

TEST(RunState, LastsOneRunAndStartsFreshInTheNext) {
  struct Seen {
    int count = 0;
  };
  {
    testsupport::TestRuntime t({.withGame = false});
    // The first request makes the state with its default values; later ones in the same run return
    // that same object.
    EXPECT_EQ(t->runState<Seen>().count, 0);
    t->runState<Seen>().count = 3;
    EXPECT_EQ(t->runState<Seen>().count, 3);
  }
  testsupport::TestRuntime next({.withGame = false});
  EXPECT_EQ(next->runState<Seen>().count, 0) << "a later run, even at the same address, starts without it";
}

TEST(Trace, InvalidUtf8IsReplacedNotThrown) {
  const auto dir = testsupport::freshTempDir();
  TestRuntime t({.withGame = false});
  ASSERT_TRUE(t->trace().open((dir / "trace.jsonl").string()));
  // A purchase with --trace on: the car's flag holds bytes that are not UTF-8, then the balance.
  t->store().setString("Car1", "\xff\xfe");
  t->store().setInt("player_money", 2000);
  // Closed before the file is read back, so that both lines are in it.
  t->trace().close();
  EXPECT_EQ(t->store().getInt("player_money"), 2000);
  std::ifstream in(dir / "trace.jsonl");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // Neither 0xFF nor 0xFE can occur in UTF-8, so each becomes one replacement character, U+FFFD,
  // written as the bytes EF BF BD.
  EXPECT_NE(first.find("\"key\":\"Car1\",\"value\":\"\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos) << first;
  EXPECT_NE(second.find("\"player_money\""), std::string::npos) << second;
}
