// Scenes from data: fields, references resolved after the whole file, load errors that change nothing,
// templates and copies.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/math/Euler.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Scene JSON is turned into live objects and read back through Holder, whose fields cover plain
// values, references, a list, a rotation, a template name and private state. Tests of single
// values hand parsed JSON to the fixture's runtime. Tests about files write a temporary data
// folder and build a second runtime on it, where Holder must be registered again before a scene
// that names it is loaded. A refused load returns null or false, and its reasons are read from an
// error vector, check() or the log. Messages are matched by fragment, so changing their wording
// breaks these tests.
class Holder : public Component {
 public:
  int number = 0;
  float speed = 1.5f;
  std::string label;
  bool flag = false;
  Vec3 offset{0.0f};
  Ref<SceneObject> target;
  // The data gives an object's path here too, and the loader looks for a Holder on that object; an
  // object without one is a load error.
  Ref<Holder> peer;
  std::vector<Ref<SceneObject>> list;
  // Starting from identity keeps the field a valid unit rotation when the data leaves it out.
  Quat turn = identityQuat();
  TemplateRef spawn;
  int counter = 0;  // the script's own state
  static inline int total = 0;
  // The strings are the keys that scene data uses, so renaming one breaks the JSON in these tests.
  // An entry made with field can be set from data; one made with state can be read through the
  // registry, but setting it from a scene is an error.
  static void reflect(ClassBuilder<Holder>& b) {
    b.field("number", &Holder::number)
        .field("speed", &Holder::speed)
        .field("label", &Holder::label)
        .field("flag", &Holder::flag)
        .field("offset", &Holder::offset)
        .field("target", &Holder::target)
        .field("peer", &Holder::peer)
        .field("list", &Holder::list)
        .field("turn", &Holder::turn)
        .field("spawn", &Holder::spawn)
        .state("counter", &Holder::counter)
        .staticField("total", &Holder::total);
  }
};

// Opening the stream empties an existing file, which the reload test relies on when it writes the
// same path again.
void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// GoogleTest builds a new fixture for each test, so scenes and log lines do not carry over from
// one test to the next.
struct SceneLoadTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  void SetUp() override { t->registry().add<Holder>("Holder"); }
  // Loads a scene that must be refused and hands back the reasons. The scene is called "Bad",
  // which is why the expected messages begin with that word. EXPECT rather than ASSERT is needed
  // because the function returns a value.
  std::vector<std::string> errorsOf(const json& scene) {
    std::vector<std::string> errors;
    EXPECT_EQ(t->scenes().loadFromJson("Bad", scene, false, &errors), nullptr);
    return errors;
  }
};

// Root and Other name each other as peer, so no loading order could resolve both references during
// a single pass. Root's component also points at a child listed after it.
const json kGood = json::parse(R"({
  "objects": [
    {"name": "Root", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Holder", "number": 7, "speed": 2.5, "label": "hi", "flag": true, "offset": [1, 0, 0],
                     "target": "Root/Child", "peer": "Other", "list": ["Other", "Root/Child"]}],
     "children": [{"name": "Child", "active": false, "position": [0, 0, 1]}]},
    {"name": "Other", "components": [{"type": "Holder", "enabled": false, "peer": "Root"}]}
  ]
})");

}  // namespace

TEST_F(SceneLoadTest, FieldsAndReferencesFromData) {
  // The lookups below need the loaded objects, so the test stops here if the load fails.
  ASSERT_NE(t.load(kGood), nullptr);
  auto& root = t.obj("Root");
  auto& h = t.get<Holder>("Root");
  EXPECT_EQ(root.tag(), "Player");
  EXPECT_EQ(root.layer(), 3);
  EXPECT_EQ(h.number, 7);
  EXPECT_FLOAT_EQ(h.speed, 2.5f);
  EXPECT_EQ(h.label, "hi");
  EXPECT_TRUE(h.flag);
  // References are compared by address: they must lead to the very object in the scene, not to an
  // equal one.
  EXPECT_EQ(h.target.get(), &t.obj("Root/Child"));
  EXPECT_EQ(h.peer.get(), &t.get<Holder>("Other"));
  ASSERT_EQ(h.list.size(), 2u);
  EXPECT_EQ(h.list[1].get(), &t.obj("Root/Child"));
  EXPECT_FALSE(t.get<Holder>("Other").enabled());
  EXPECT_EQ(t.get<Holder>("Other").peer.get(), &h) << "a reference to an object loaded earlier in the file";
  EXPECT_FALSE(t.obj("Root/Child").activeInHierarchy());
  // Local placement composes with the parent's: rotated 90 degrees about y, +z becomes +x.
  EXPECT_NEAR(glm::distance(t.obj("Root/Child").position(), Vec3(2, 2, 3)), 0.0f, 1e-5f);
}

// Each row has one mistake, from an unknown class or key to a reference with no target, two
// targets or a target of the wrong kind. The turn rows separate a wrong count of numbers from a
// zero length, which has no direction to normalise, and from an euler object with an extra key.
TEST_F(SceneLoadTest, LoadErrorsNameTheFileObjectComponentAndField) {
  struct Case {
    json scene;
    std::string expected;
  } cases[] = {
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})"),
       "Bad: object \"A\", component Nope: unknown component class"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "numbr": 1}]}]})"),
       "Bad: object \"A\", component Holder, field \"numbr\": unknown field"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "number": "seven"}]}]})"),
       "Bad: object \"A\", component Holder, field \"number\": expected an integer, got \"seven\""},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "Missing"}]}]})"),
       "Bad: object \"A\", component Holder, field \"target\": reference \"Missing\" names no object"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "B"}]}, {"name": "B"}, {"name": "B"}]})"),
       "reference \"B\" is ambiguous: 2 objects have that path"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "peer": "B"}]}, {"name": "B"}]})"),
       "object \"B\" has no component of the referenced class"},
      {json::parse(R"({"objects": [{"name": "A", "colour": 1}]})"), "Bad: object \"A\": unknown key \"colour\""},
      {json::parse(R"({"objs": []})"), "Bad: unknown key \"objs\""},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "counter": 3}]}]})"),
       "Bad: object \"A\", component Holder, field \"counter\": private state of the script; scene data cannot set it"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "turn": [0, 0, 0, 0]}]}]})"),
       "field \"turn\": expected a quaternion of non-zero length, got [0,0,0,0]"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "turn": [0, 0, 1]}]}]})"),
       "field \"turn\": expected a quaternion [x, y, z, w] or {\"euler\": [x, y, z]}, got [0,0,1]"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "turn": {"euler": [0, 90]}}]}]})"),
       "field \"turn\": expected an array of numbers"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "turn": {"euler": [0, 0, 0], "w": 1}}]}]})"),
       "field \"turn\": expected a quaternion"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "spawn": "NoSuchCar"}]}]})"),
       "field \"spawn\": no template named \"NoSuchCar\" in templates/"},
      {json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "spawn": 3}]}]})"),
       "field \"spawn\": expected a template name, got 3"},
  };
  for (const auto& c : cases) {
    auto errors = errorsOf(c.scene);
    // Stops before errors.front() could be called on an empty vector.
    ASSERT_FALSE(errors.empty()) << c.scene.dump();
    bool found = false;
    // The fragment may be in any of the errors, so neither their order nor extra ones matter.
    for (const auto& e : errors) found |= e.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << "wanted: " << c.expected << "\ngot: " << errors.front();
  }
}

// Three spellings of one 90 degree turn about y. The half angle is 45 degrees, whose sine and
// cosine are both 0.7071068. N gives [0, 2, 0, 2], whose length is about 2.828, and dividing by
// that yields the same values.
TEST_F(SceneLoadTest, RotationFieldsReadAsQuaternionOrEuler) {
  ASSERT_NE(t.load(json::parse(R"({"objects": [
    {"name": "Q", "components": [{"type": "Holder", "turn": [0, 0.7071068, 0, 0.7071068]}]},
    {"name": "E", "components": [{"type": "Holder", "turn": {"euler": [0, 90, 0]}}]},
    {"name": "N", "components": [{"type": "Holder", "turn": [0, 2, 0, 2]}]}
  ]})")), nullptr);
  for (const char* name : {"Q", "E", "N"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(sameRotation(t.get<Holder>(name).turn, quatFromEuler({0, 90, 0}), 1e-3f));
    // Checked apart from the rotation, since a quaternion that was merely scaled could stand for
    // the same turn.
    EXPECT_NEAR(glm::length(t.get<Holder>(name).turn), 1.0f, 1e-6f);
  }
  // Writes the stored value back to JSON in x, y, z, w order, so index 1 is y and index 3 is w. N
  // is used because it must come back as 0.7071068 and not as the 2 it was given.
  const auto written = t->registry().find<Holder>()->findField("turn")->write(t.get<Holder>("N"));
  EXPECT_NEAR(written[1].get<float>(), 0.7071068f, 1e-6f);
  EXPECT_NEAR(written[3].get<float>(), 0.7071068f, 1e-6f);
  // Private state is still there to read.
  EXPECT_EQ(t->registry().find<Holder>()->findField("counter")->write(t.get<Holder>("N")), 0);
}

TEST_F(SceneLoadTest, AFailedLoadLeavesTheGameWhereItWas) {
  ASSERT_NE(t.load(kGood, "Good"), nullptr);
  // Counted before the bad load, so that any object left behind by it shows up as a difference.
  const auto objectsBefore = t->allObjects().size();
  // X itself is well formed and its reference is what fails, so this covers a load refused late,
  // after the object's own data was accepted.
  errorsOf(json::parse(R"({"objects": [{"name": "X", "components": [{"type": "Holder", "target": "Nowhere"}]}]})"));
  EXPECT_EQ(t->activeScene()->name(), "Good");
  EXPECT_EQ(t->allObjects().size(), objectsBefore);
  EXPECT_EQ(t->find("X"), nullptr);
  EXPECT_TRUE(t->log().contains("Scene \"Bad\" not loaded"));
}

// One folder serves the whole sequence. Second.json and Broken.json each hold one mistake, and
// both stay on disk unloaded until check() has to find them, while First and Car must work despite
// them.
TEST_F(SceneLoadTest, DataDirectoryScenesTemplatesAndCheck) {
  const auto dir = testsupport::freshTempDir();
  writeFile(dir / "build.json", R"({"scenes": ["First", "Second"]})");
  writeFile(dir / "scenes/First.json", R"({"objects": [{"name": "Spot", "position": [5, 0, 0]}]})");
  writeFile(dir / "scenes/Second.json", R"({"objects": [{"name": "B", "components": [{"type": "Holder", "target": "Gone"}]}]})");
  writeFile(dir / "templates/Car.json",
            R"({"name": "Car", "rotation": [0, 45, 0], "components": [{"type": "Holder", "target": "Car/Wheel"}],
                "children": [{"name": "Wheel"}]})");
  writeFile(dir / "templates/Broken.json", "{ not json");
  
  TestRuntime r({.withGame = false, .dataDir = dir});
  r->registry().add<Holder>("Holder");
  auto& sm = r->scenes();
  // Build indices count from 0, so the second name has index 1.
  EXPECT_EQ(sm.buildIndexOf("Second"), 1);
  ASSERT_TRUE(sm.loadNow("First"));
  // Unknown names and indices change nothing.
  EXPECT_FALSE(sm.load("Third"));
  // Two scenes are listed, so 5 is past the end.
  EXPECT_FALSE(sm.load(5));
  EXPECT_FALSE(sm.load("../First"));
  // A frame is run so that a request wrongly accepted by load() would have had a chance to take
  // effect before the active scene is compared.
  r.frames(1);
  EXPECT_EQ(r->activeScene()->name(), "First");

  // A copy of a template keeps its own rotation when only the position is given, and its
  // references point into the copy.
  auto* car = sm.instantiateTemplate("Car", Vec3(1, 2, 3), quatFromEuler({0, 45, 0}));
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name(), "Car(Clone)");
  // The template says "Car/Wheel" although the copy is named "Car(Clone)". The reference must
  // therefore follow the copied object and not be looked up again by its path.
  EXPECT_EQ(car->getComponent<Holder>()->target.get(), car->find("Wheel"));
  // Copying a copy checks the same rule on a live object: the new target must be the new Wheel,
  // not the one under car.
  auto* again = sm.copy(*car, Vec3(0, 0, 9), car->rotation());
  EXPECT_EQ(again->name(), "Car(Clone)(Clone)");
  EXPECT_EQ(again->getComponent<Holder>()->target.get(), again->find("Wheel"));
  EXPECT_EQ(sm.instantiateTemplate("NoSuch", Vec3(0), identityQuat()), nullptr);
  // The runtime's own placement: at a position, with the rotation the template stores.
  auto* placed = sm.instantiateTemplate("Car", Vec3(4, 0, 0));
  ASSERT_NE(placed, nullptr);
  // The position given in the call is used exactly, while the 45 degrees come from the template
  // file.
  EXPECT_EQ(placed->position(), Vec3(4, 0, 0));
  EXPECT_TRUE(sameRotation(placed->rotation(), quatFromEuler({0, 45, 0}), 1e-3f));

  // A template reference names a template that exists; an empty one is none.
  auto scene = json::parse(R"({"objects": [{"name": "Shop", "components": [{"type": "Holder", "spawn": "Car"}, {"type": "Holder", "spawn": ""}]}]})");
  ASSERT_NE(sm.loadFromJson("Shop", scene, true), nullptr);
  EXPECT_EQ(r.get<Holder>("Shop").spawn.name, "Car");
  // The second argument picks among several Holders on one object, counting from 0, so 1 is the
  // one with the empty name.
  EXPECT_TRUE(r.get<Holder>("Shop", 1).spawn.empty());

  // check() covers files that no load has touched: Second was never loaded and Broken was never
  // instantiated.
  const auto problems = sm.check();
  auto has = [&](const std::string& s) {
    for (const auto& p : problems)
      if (p.find(s) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Second.json: object \"B\", component Holder, field \"target\": reference \"Gone\" names no object"));
  EXPECT_TRUE(has("Broken.json: malformed JSON"));
  // An exact count shows that the good files raise nothing and that the refused names tried above
  // are not reported as data problems.
  EXPECT_EQ(problems.size(), 2u) << ::testing::PrintToString(problems);

  // An asynchronous load completes on a later frame.
  auto op = sm.loadAsync("First", false);
  ASSERT_TRUE(op);
  r.frames(1);
  // The operation must still be pending after one frame and done after the second, so this fixes
  // the timing as well as the result.
  EXPECT_FALSE(op->isDone);
  r.frames(1);
  EXPECT_TRUE(op->isDone);
}

// An include puts a fragment's top objects under the object that names it. Its name is a path
// below parts/ without the extension, so "City/Rescue" is parts/City/Rescue.json. The nested
// include is written from parts/ as well, not relative to the fragment it stands in.
TEST_F(SceneLoadTest, FragmentsGiveTheirObjectsToTheIncludingObject) {
  const auto dir = testsupport::freshTempDir();
  writeFile(dir / "build.json", R"({"scenes": ["City"]})");
  // References use full paths from the top of the scene, across fragments both ways.
  writeFile(dir / "scenes/City.json", R"({"objects": [
    {"name": "Story", "position": [10, 0, 0], "children": [
      {"name": "Rescue", "include": "City/Rescue"}]},
    {"name": "Hud", "components": [{"type": "Holder", "target": "Story/Rescue/Diana/Head"}]}]})");
  writeFile(dir / "parts/City/Rescue.json", R"({"objects": [
    {"name": "Diana", "position": [1, 0, 0], "components": [{"type": "Holder", "target": "Hud"}],
     "children": [{"name": "Head"}]},
    {"name": "More", "include": "City/Rescue More"}]})");
  writeFile(dir / "parts/City/Rescue More.json", R"({"objects": [{"name": "Boat"}]})");

  TestRuntime r({.withGame = false, .dataDir = dir});
  r->registry().add<Holder>("Holder");
  ASSERT_TRUE(r->scenes().loadNow("City"));
  // Hud is in the scene file and Head in a fragment; the next line goes the other way. Both can
  // resolve only once the fragments have been joined to the scene.
  EXPECT_EQ(r.get<Holder>("Hud").target.get(), &r.obj("Story/Rescue/Diana/Head"));
  EXPECT_EQ(r.get<Holder>("Story/Rescue/Diana").target.get(), &r.obj("Hud"));
  // Story adds 10, Rescue gives no position of its own, and Diana adds 1, which makes 11.
  EXPECT_NEAR(glm::distance(r.obj("Story/Rescue/Diana").position(), Vec3(11, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NE(r->findPath("Story/Rescue/More/Boat"), nullptr);
  EXPECT_TRUE(r->scenes().check().empty());
}

// One runtime loads the same scene name again and again while the files change beneath it. The
// fragment and the scene file are changed in turn, so noticing a change in just one of them is not
// enough.
TEST_F(SceneLoadTest, ASceneLoadedAgainReadsItsFilesAsTheyAreNow) {
  const auto dir = testsupport::freshTempDir();
  writeFile(dir / "build.json", R"({"scenes": ["City"]})");
  writeFile(dir / "scenes/City.json", R"({"objects": [{"name": "Story", "include": "Rescue"}]})");
  writeFile(dir / "parts/Rescue.json", R"({"objects": [{"name": "Diana"}]})");
  TestRuntime r({.withGame = false, .dataDir = dir});
  ASSERT_TRUE(r->scenes().loadNow("City"));
  ASSERT_TRUE(r->scenes().loadNow("City"));  // unchanged: the same objects again
  EXPECT_NE(r->findPath("Story/Diana"), nullptr);

  // The scene file stays as it was; the old Diana must go and Boat must appear through the include
  // alone.
  writeFile(dir / "parts/Rescue.json", R"({"objects": [{"name": "Boat"}]})");
  ASSERT_TRUE(r->scenes().loadNow("City"));
  EXPECT_EQ(r->findPath("Story/Diana"), nullptr);
  EXPECT_NE(r->findPath("Story/Boat"), nullptr);

  // Now the fragment is unchanged and the including object has a new name, so Boat must move to
  // the path "Pier/Boat".
  writeFile(dir / "scenes/City.json", R"({"objects": [{"name": "Pier", "include": "Rescue"}]})");
  ASSERT_TRUE(r->scenes().loadNow("City"));
  EXPECT_NE(r->findPath("Pier/Boat"), nullptr);

  // The text breaks off inside the array, so parsing fails and the scene from the previous load
  // has to survive.
  writeFile(dir / "scenes/City.json", R"({"objects": [)");
  EXPECT_FALSE(r->scenes().loadNow("City"));
  EXPECT_NE(r->findPath("Pier/Boat"), nullptr);  // a failed load leaves the game where it was
}

TEST_F(SceneLoadTest, FragmentErrorsNameTheFragmentAndNamesStayInsideTheParts) {
  const auto dir = testsupport::freshTempDir();
  writeFile(dir / "build.json", R"({"scenes": ["S"]})");
  writeFile(dir / "parts/Bad.json", R"({"objects": [{"name": "X", "components": [{"type": "Holder", "target": "Nowhere"}]}]})");
  // Without a check for repeats, this include would expand without end.
  writeFile(dir / "parts/Loop.json", R"({"objects": [{"name": "Again", "include": "Loop"}]})");
  writeFile(dir / "parts/Shape.json", R"({"things": []})");
  // A readable, well-formed file outside parts/, so the "../secret" row must fail on its name and
  // not because the file is absent.
  writeFile(dir / "secret.json", R"({"objects": []})");
  TestRuntime r({.withGame = false, .dataDir = dir});
  r->registry().add<Holder>("Holder");
  // The rows with a bad name expect the message about the name itself, whereas "Missing" has an
  // acceptable name and fails when its file is read. "a.json" is refused because a name carries no
  // extension.
  struct Case {
    std::string include, expected;
  } cases[] = {
      {"Bad", "parts/Bad.json: object \"P/X\", component Holder, field \"target\": reference \"Nowhere\" names no object"},
      {"Loop", "fragment \"Loop\" includes itself"},
      {"Shape", "parts/Shape.json: a fragment needs an \"objects\" array"},
      {"Missing", "parts/Missing.json: cannot be read"},
      {"../secret", "\"include\" must name a fragment"},
      {"/etc/passwd", "\"include\" must name a fragment"},
      {"City//Rescue", "\"include\" must name a fragment"},
      {"a.json", "\"include\" must name a fragment"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    // The including object is called P, which is why the error speaks of "P/X". json::array is
    // spelled out so that the outer braces give a list holding one object.
    json scene = {{"objects", json::array({{{"name", "P"}, {"include", c.include}}})}};
    EXPECT_EQ(r->scenes().loadFromJson("S", scene, false, &errors), nullptr) << c.include;
    bool found = false;
    for (const auto& e : errors) found |= e.find(c.expected) != std::string::npos;
    // The check for an empty vector keeps the message itself from calling front() with nothing
    // there.
    EXPECT_TRUE(found) << c.include << ": wanted " << c.expected << "\ngot: " << (errors.empty() ? "" : errors.front());
  }
}

// Definitions from assets.json and the files in assets/ end up in one set. Coin is given twice,
// with lengths 0.4 and 9; the first is kept and the second is reported without stopping the other
// assets from loading.
TEST_F(SceneLoadTest, SplitAssetFilesMergeAndANameDefinedTwiceIsAnError) {
  const auto dir = testsupport::freshTempDir();
  writeFile(dir / "build.json", R"({"scenes": ["Empty"]})");
  writeFile(dir / "scenes/Empty.json", R"({"objects": []})");
  writeFile(dir / "assets.json", R"({"audio": {"Coin": {"length": 0.4}}})");
  writeFile(dir / "assets/rides.json", R"({"audio": {"Whirl": {"length": 2}}, "textures": {"Sky": {"width": 4, "height": 4}}})");
  writeFile(dir / "assets/story.json", R"({"audio": {"Coin": {"length": 9}}})");
  TestRuntime r({.withGame = false, .dataDir = dir});
  const auto& a = r->assets();
  EXPECT_NE(a.find("audio", "Whirl"), nullptr);
  EXPECT_NE(a.find("textures", "Sky"), nullptr);
  EXPECT_EQ((*a.find("audio", "Coin"))["length"], 0.4) << "the first definition in name order stays";
  const auto problems = r->scenes().check();
  // Stops the test before problems[0] is read if the list is empty, and allows no report besides
  // the duplicate.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("assets/story.json: audio asset \"Coin\" is already defined in"), std::string::npos);
  // "assets/story.json" does not contain this text, so the match proves that the file with the
  // first definition is named too.
  EXPECT_NE(problems[0].find("assets.json"), std::string::npos);
  // The duplicate must also reach the log, not just the result of check().
  EXPECT_TRUE(r->log().contains("already defined"));
}
