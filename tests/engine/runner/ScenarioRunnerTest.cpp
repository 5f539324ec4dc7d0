// The scenario runner's own steps: each expectation passing and failing, field writes, bad addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Runtime.h"
#include "engine/runner/ScenarioRunner.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

using namespace eng;
using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// A component with one field of each kind the steps must read and write: whole number, float,
// text, object reference, list and a class-wide value. The starting values are what the
// expectations below compare against.
class Wallet : public Component {
 public:
  int coins = 3;
  float rate = 0.25f;
  std::string name = "purse";
  Ref<SceneObject> target;
  std::vector<int> slots{1, 2};
  // One value shared by all Wallets and outliving any runtime, so a test that changes it would
  // affect the next one if SetUp didn't put it back.
  static inline int bank = 1000;
  // Steps find fields and operations by the names given here, so renaming one breaks the JSON in
  // the tests, not the build.
  static void reflect(ClassBuilder<Wallet>& b) {
    b.field("coins", &Wallet::coins)
        .field("rate", &Wallet::rate)
        .field("name", &Wallet::name)
        .field("target", &Wallet::target)
        .field("slots", &Wallet::slots)
        .staticField("bank", &Wallet::bank)
        .op("Add", &Wallet::Add);
  }
  // Called by name from a "call" step, with the step's "arg" as n.
  void Add(int n) { coins += n; }
};

// W has two Wallets so that "index" has something to choose: the first keeps 3 coins and points at
// T, the second has 9 and no target. T's turn of 478.856 degrees is 118.856 plus a full circle.
// The two objects named Copy, one of them inactive, are for counting and for path lookup.
const json kScene = json::parse(R"({"objects": [
  {"name": "W", "components": [{"type": "Wallet", "target": "T"}, {"type": "Wallet", "coins": 9}]},
  {"name": "T", "position": [1, 2, 3], "rotation": [0, 478.856, 0]},
  {"name": "P", "children": [{"name": "Kid", "position": [0, 1, 0]}]},
  {"name": "Copy"}, {"name": "Copy", "active": false}
]})");

// Gives each test a fresh runtime, the scene above and a runner that steps a sixtieth of a second
// per frame.
struct RunnerTest : ::testing::Test {
  TestRuntime t{{.withGame = false}};
  std::unique_ptr<ScenarioRunner> runner;
  void SetUp() override {
    Wallet::bank = 1000;
    // The class must be registered before the scene loads, since the scene names it as a component
    // type.
    t->registry().add<Wallet>("Wallet");
    t.load(kScene);
    runner = std::make_unique<ScenarioRunner>(t.rt(), 1.0 / 60.0);
  }
  // The 4 is the step number handed to the runner, which is why failure messages in these tests
  // start with "step 4".
  std::string step(const std::string& text) { return runner->runStep(json::parse(text), 4); }
};

}  // namespace

TEST_F(RunnerTest, ExpectationsPassAndFail) {
  struct Case {
    const char* step;
    // A message quotes the step with its keys in alphabetical order, because the JSON library
    // sorts object keys, so the full text expected for coins lists "component" before "field"
    // although the step was written the other way round.
    const char* failure;  // "" when it passes, else a fragment of the message
  } cases[] = {
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "coins", "is": 3}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "coins", "is": 4}})",
       "step 4 {\"expect\":{\"component\":\"Wallet\",\"field\":\"W\",\"is\":4,\"name\":\"coins\"}}: \"W\" Wallet.coins: read 3, expected 4"},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "coins", "index": 1, "is": 9}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "rate", "is": 0.25}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "rate", "is": 0.3, "tolerance": 0.1}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "rate", "is": 0.3}})", "read 0.25, expected 0.3"},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "name", "is": "purse"}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "target", "is": "T"}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "target", "index": 1, "is": null}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "slots", "is": [1, 2]}})", ""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "slots", "is": [1, 3]}})", "read [1,2], expected [1,3]"},
      {R"({"expect": {"static": "Wallet", "name": "bank", "is": 1000}})", ""},
      {R"({"expect": {"transform": "T", "position": [1, 2, 3], "euler": [0, 118.856, 0]}})", ""},
      {R"({"expect": {"transform": "T", "euler": [0, 478.856, 0], "local_euler": [360, -241.144, 0]}})", ""},
      {R"({"expect": {"transform": "T", "euler": [0, 120, 0], "tolerance": 0.001}})", "euler of \"T\""},
      {R"({"expect": {"transform": "P/Kid", "position": [0, 1, 0], "parent": "P"}})", ""},
      {R"({"expect": {"transform": "T", "parent": null, "local_scale": [1, 1, 1]}})", ""},
      {R"({"expect": {"count": "Copy", "is": 2}})", ""},
      {R"({"expect": {"count": "Copy", "is": 1}})", "objects named \"Copy\": read 2, expected 1"},
      {R"({"expect": {"active": "Copy", "is": true}})", ""},
      {R"({"expect": {"exists": "Nope", "is": false}})", ""},
      {R"({"expect": {"store": "k", "absent": true}})", ""},
      {R"({"expect": {"time_scale": 1}})", ""},
      {R"({"expect": {"scene": "Test"}})", ""},
      // Bad addresses report cleanly.
      {R"({"expect": {"field": "Nope", "component": "Wallet", "name": "coins", "is": 1}})", "no object at \"Nope\""},
      {R"({"expect": {"field": "T", "component": "Wallet", "name": "coins", "is": 1}})", "object \"T\" has no Wallet"},
      {R"({"expect": {"field": "W", "component": "Purse", "name": "coins", "is": 1}})", "no component class \"Purse\""},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "cash", "is": 1}})", "Wallet has no field \"cash\""},
      {R"({"expect": {"static": "Wallet", "name": "vault", "is": 1}})", "Wallet has no class-wide value \"vault\""},
      {R"({"expect": {"colour": 1}})", "unknown expectation kind"},
      {R"({"jump": 1})", "unknown step kind"},
  };
  for (const auto& c : cases) {
    const std::string got = step(c.step);
    if (std::string(c.failure).empty()) {
      EXPECT_EQ(got, "") << c.step;
    } else {
      // Looks for a fragment, so the wording around it can change without breaking the row.
      EXPECT_NE(got.find(c.failure), std::string::npos) << c.step << "\n  got: " << got;
    }
  }
}

// The Wallet's reference is never cleared by hand. After its object is destroyed and a frame has
// run, the field must read as null and not as a stale object.
TEST_F(RunnerTest, DestroyedReferenceReadsNull) {
  t->destroy(t.obj("T"));
  t.frames(1);
  EXPECT_EQ(step(R"({"expect": {"field": "W", "component": "Wallet", "name": "target", "is": null}})"), "");
}

TEST_F(RunnerTest, WritesCallsAndTrace) {
  // Without an "index" both steps reach the first Wallet: set to 40, then Add 2, which gives 42.
  EXPECT_EQ(step(R"({"set": {"field": "W", "component": "Wallet", "name": "coins", "value": 40}})"), "");
  EXPECT_EQ(step(R"({"call": "W", "component": "Wallet", "op": "Add", "arg": 2})"), "");
  EXPECT_EQ(t.get<Wallet>("W").coins, 42);
  // A reference is written as an object path, and the runner turns it into the object itself.
  EXPECT_EQ(step(R"({"set": {"field": "W", "component": "Wallet", "name": "target", "value": "P/Kid"}})"), "");
  EXPECT_EQ(t.get<Wallet>("W").target.get(), &t.obj("P/Kid"));
  // Text can't go into a whole-number field, so the step must report a failure.
  EXPECT_NE(step(R"({"set": {"field": "W", "component": "Wallet", "name": "coins", "value": "many"}})"), "");
  EXPECT_EQ(step(R"({"set": {"static": "Wallet", "name": "bank", "value": 5}})"), "");
  EXPECT_EQ(Wallet::bank, 5);
  EXPECT_EQ(step(R"({"set": {"time_scale": 0.4}})"), "");
  // The tolerance leaves room for 0.4 having passed through a float, which can't hold it exactly.
  EXPECT_EQ(step(R"({"expect": {"traced": {"event": "time scale changed", "value": 0.4}, "times": 1, "tolerance": 1e-6}})"), "");
  EXPECT_EQ(step(R"({"move": "T", "to": [0, 0, 0]})"), "");
  EXPECT_EQ(step(R"({"expect": {"transform": "T", "position": [0, 0, 0]}})"), "");
  t.obj("Copy").setActive(false);
  EXPECT_EQ(step(R"({"expect": {"traced": {"event": "object hidden", "object": "Copy"}, "at_least": 1}})"), "");
  // "times" asks for an exact count where "at_least" only sets a floor, so the hide above doesn't
  // satisfy 3.
  EXPECT_NE(step(R"({"expect": {"traced": {"event": "object hidden"}, "times": 3}})"), "");
  t->store().setInt("level", 4);
  EXPECT_EQ(step(R"({"expect": {"store": "level", "is": 4}})"), "");
  EXPECT_EQ(step(R"({"wait": 0.5})"), "");
  // Half a second at a sixtieth per frame is 30 frames. The total is exactly 30, so none of the
  // earlier steps ran a frame.
  EXPECT_EQ(runner->framesRun(), 30u);
}

// The dump follows the scene: objects in file order, components in the order they were added,
// children nested in their parent. Class-wide values sit under their class name and stored
// settings under their key.
TEST_F(RunnerTest, DumpHoldsTreeFieldsStaticsAndStore) {
  t->store().setString("Home", "");
  const json d = runner->dump();
  const auto& objs = d["scenes"][0]["objects"];
  EXPECT_EQ(objs[0]["name"], "W");
  // Index 1 is W's second Wallet, the one the scene gave 9 coins.
  EXPECT_EQ(objs[0]["components"][1]["fields"]["coins"], 9);
  EXPECT_EQ(objs[2]["children"][0]["name"], "Kid");
  EXPECT_EQ(d["statics"]["Wallet"]["bank"], 1000);
  EXPECT_EQ(d["store"]["Home"]["value"], "");
}

// Covers bounds and choices on fields, class-wide values, stored settings and counts. Tolerance
// widens a bound: 0.25 passes "at most 0.2" with 0.1 to spare, since the limit becomes 0.3. A key
// that isn't stored reads as "absent" and fails "at least 0" instead of counting as zero, and text
// fails a numeric bound. An empty "one_of", or no comparison at all, is an error in the step
// itself.
TEST_F(RunnerTest, NumericBoundsAndChoices) {
  t->store().setInt("level", 4);
  struct Case {
    const char* expect;
    const char* failure;  // "" when it passes
  } cases[] = {
      {R"({"field": "W", "component": "Wallet", "name": "coins", "at_least": 3, "at_most": 5})", ""},
      {R"({"field": "W", "component": "Wallet", "name": "coins", "at_least": 4})", "read 3, expected \"at least 4\""},
      {R"({"field": "W", "component": "Wallet", "name": "coins", "at_most": 2})", "read 3, expected \"at most 2\""},
      {R"({"field": "W", "component": "Wallet", "name": "rate", "at_most": 0.2, "tolerance": 0.1})", ""},
      {R"({"field": "W", "component": "Wallet", "name": "coins", "one_of": [1, 3]})", ""},
      {R"({"field": "W", "component": "Wallet", "name": "name", "one_of": ["wallet", "bag"]})", "expected \"one of [\\\"wallet\\\",\\\"bag\\\"]\""},
      {R"({"field": "W", "component": "Wallet", "name": "name", "at_least": 1})", "read \"purse\", expected \"at least 1\""},
      {R"({"field": "W", "component": "Wallet", "name": "coins", "one_of": []})", "\"one_of\" takes an array"},
      {R"({"field": "W", "component": "Wallet", "name": "coins"})", "needs \"is\", \"at_least\""},
      {R"({"static": "Wallet", "name": "bank", "at_least": 1000})", ""},
      {R"({"store": "level", "one_of": [3, 4]})", ""},
      {R"({"store": "level", "at_most": 3})", "store \"level\": read 4, expected \"at most 3\""},
      {R"({"store": "nothing", "at_least": 0})", "store \"nothing\": read \"absent\""},
      {R"({"count": "Copy", "at_least": 1})", ""},
      {R"({"target_frame_rate": -1})", ""},
      {R"({"resolution": [1280, 720], "full_screen": true})", ""},
      {R"({"resolution": [800, 600]})", "resolution: read [1280,720], expected [800,600]"},
  };
  for (const auto& c : cases) {
    // The rows hold just the expectation, and this wraps it into a whole step.
    const std::string got = step(std::string(R"({"expect": )") + c.expect + "}");
    if (*c.failure == 0) EXPECT_EQ(got, "") << c.expect;
    else EXPECT_NE(got.find(c.failure), std::string::npos) << c.expect << "\n  got: " << got;
  }
}

// Copy is hidden on frame 0, then shown and hidden again on frame 2, so the trace holds hide,
// show, hide. Frames [0, 0] catch the first hide, [1, 1] none, and [2, 9] the last, as the range
// may reach past the current frame.
TEST_F(RunnerTest, TracedWithinFramesAndAfterAnotherEvent) {
  t.obj("Copy").setActive(false);  // frame 0
  t.frames(2);
  t.obj("Copy").setActive(true);
  // On the same frame as the show before it, so "after" has to go by the order of events in the
  // trace, not by frame number.
  t.obj("Copy").setActive(false);  // frame 2
  struct Case {
    const char* expect;
    // Asking for two shows after a hide reads 1. An "after" event that never happened is a failure
    // of its own, not a count of zero, and so are a range that runs backwards and a negative
    // count.
    const char* failure;
  } cases[] = {
      {R"({"traced": {"event": "object hidden", "object": "Copy"}, "times": 2})", ""},
      {R"({"traced": {"event": "object hidden", "object": "Copy"}, "frames": [0, 0]})", ""},
      {R"({"traced": {"event": "object hidden", "object": "Copy"}, "frames": [1, 1], "times": 0})", ""},
      {R"({"traced": {"event": "object hidden", "object": "Copy"}, "frames": [2, 9], "at_most": 1})", ""},
      {R"({"traced": {"event": "object hidden"}, "after": {"event": "object shown", "object": "Copy"}})", ""},
      {R"({"traced": {"event": "object shown"}, "after": {"event": "object hidden", "object": "Copy"}, "times": 2})",
       "traced events matching {\"event\":\"object shown\"} after {\"event\":\"object hidden\",\"object\":\"Copy\"}: read 1, expected 2"},
      {R"({"traced": {"event": "object hidden"}, "after": {"event": "never"}})", "no traced event matches \"after\""},
      {R"({"traced": {"event": "object hidden"}, "frames": [3, 1]})", "\"frames\" takes [first, last]"},
      {R"({"traced": {"event": "object hidden"}, "times": -1})", "\"times\" takes a count"},
  };
  for (const auto& c : cases) {
    const std::string got = step(std::string(R"({"expect": )") + c.expect + "}");
    if (*c.failure == 0) EXPECT_EQ(got, "") << c.expect;
    else EXPECT_NE(got.find(c.failure), std::string::npos) << c.expect << "\n  got: " << got;
  }
}

TEST_F(RunnerTest, ShowHideSaveFrameStepAndNotes) {
  EXPECT_EQ(step(R"({"hide": "P", "why": "a note on any step kind"})"), "");
  // Kid itself was not touched: it goes out of the active hierarchy because its parent was hidden,
  // and comes back with it.
  EXPECT_FALSE(t.obj("P/Kid").activeInHierarchy());
  EXPECT_EQ(step(R"({"show": "P"})"), "");
  EXPECT_TRUE(t.obj("P/Kid").activeInHierarchy());
  // The JSON type picks the stored type: 3 goes in as an integer, 1.5 as a float and "x" as text.
  EXPECT_EQ(step(R"({"save": {"lives": 3, "speed": 1.5, "name": "x"}, "why": "start"})"), "");
  EXPECT_EQ(t->store().getInt("lives"), 3);
  EXPECT_EQ(t->store().getFloat("speed"), 1.5f);
  EXPECT_EQ(t->store().getString("name"), "x");
  EXPECT_EQ(step(R"({"frames": 2, "why": "settle"})"), "");
  EXPECT_EQ(runner->framesRun(), 2u);
  // Changes the frame length for later steps, so waiting 1 s now takes 10 frames. With the 2
  // frames already run the total is 12.
  EXPECT_EQ(step(R"({"frame_dt": 0.1})"), "");
  EXPECT_EQ(step(R"({"wait": 1})"), "");
  EXPECT_EQ(runner->framesRun(), 12u);
  // "why" may go with a step but isn't one by itself.
  EXPECT_EQ(step(R"({"why": "only a note"})").find("unknown step kind") != std::string::npos, true);
}

// Wrong types and numbers too large must come back as messages, not as exceptions, endless waits
// or wrapped values. For example 4294967297 is 2^32 + 1, which would shrink to 1 frame in 32 bits,
// and 4294967296 would be saved as 0. The row with "times" set to "many" asks only that the
// failure is reported under its step number.
TEST_F(RunnerTest, HostileStepsFailCleanly) {
  const char* cases[][2] = {
      {R"({"expect": {"active": "P", "is": "x"}})", "\"is\" takes true or false"},
      {R"({"expect": {"exists": "P", "is": 1}})", "\"is\" takes true or false"},
      {R"({"wait": 1e300})", "\"wait\" is too long"},
      {R"({"wait": -1})", "\"wait\" takes seconds"},
      {R"({"frames": 4294967297})", "\"frames\" takes a count"},
      {R"({"frames": -3})", "\"frames\" takes a count"},
      {R"({"frames": 1.5})", "\"frames\" takes a count"},
      {R"({"call": "W", "component": "Wallet", "op": "Add", "index": 10000000000})", "\"index\" takes a small whole number"},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "coins", "index": "one", "is": 3}})", "\"index\" takes"},
      {R"({"save": {"big": 4294967296}})", "saved value of \"big\" does not fit 32 bits"},
      {R"({"save": {"big": -2147483649}})", "does not fit 32 bits"},
      {R"({"save": {"huge": 1e300}})", "does not fit a float"},
      {R"({"save": {"list": [1]}})", "must be an integer, a number or a string"},
      {R"({"frame_dt": 0})", "\"frame_dt\" takes seconds per frame"},
      {R"({"frame_dt": "fast"})", "\"frame_dt\" takes seconds per frame"},
      {R"({"expect": {"log": "x", "times": "many"}})", "step 4"},
      {R"({"expect": {"field": "W", "component": "Wallet", "name": "coins", "is": 3, "tolerance": "big"}})", "\"tolerance\" takes"},
      {R"({"show": 5})", "an object path must be a string"},
      {R"({"load": 5})", "\"load\" takes a scene name"},
      {R"({"load": "Nowhere"})", "scene \"Nowhere\" is not in the build list"},
  };
  for (const auto& c : cases) {
    const std::string got = step(c[0]);
    EXPECT_NE(got.find(c[1]), std::string::npos) << c[0] << "\n  got: " << got;
  }
  // Refused waits and frame counts must be caught before the first frame runs, not partway
  // through.
  EXPECT_EQ(runner->framesRun(), 0u);
  // A value that doesn't fit leaves no key behind, not even a clipped one.
  EXPECT_FALSE(t->store().hasKey("big"));
}

// With "from_file" the expectation reads the save file and not the store in memory, so it shows
// what has really been written. No frame runs between the writes and the reads.
TEST(RunnerFile, StoreFromTheSaveFileItself) {
  const auto dir = testsupport::freshTempDir();
  TestRuntime t({.withGame = false, .saveDir = dir});
  ScenarioRunner runner(t.rt(), 1.0 / 60.0);
  t->store().setInt("player_money", 5000);
  t->store().setString("Car0", "");
  auto step = [&](const char* s) { return runner.runStep(json::parse(s), 1); };
  EXPECT_EQ(step(R"({"expect": {"store": "player_money", "from_file": true, "is": 5000}})"), "");
  EXPECT_EQ(step(R"({"expect": {"store": "Car0", "from_file": true, "is": ""}})"), "");
  EXPECT_EQ(step(R"({"expect": {"store": "Car1", "from_file": true, "absent": true}})"), "");
  // The message says "file store", which tells this failure apart from one about the store in
  // memory.
  EXPECT_NE(step(R"({"expect": {"store": "player_money", "from_file": true, "is": 4000}})").find("file store \"player_money\": read 5000"),
            std::string::npos);
  // A runtime without a save folder has no file to read. The step must say so and not answer from
  // memory.
  TestRuntime memory({.withGame = false});
  ScenarioRunner inMemory(memory.rt(), 1.0 / 60.0);
  EXPECT_NE(inMemory.runStep(json::parse(R"({"expect": {"store": "x", "from_file": true, "is": 1}})"), 1).find("no save file"),
            std::string::npos);
}

// A dump writes only files it makes: never the save or anything beside it, never a file that was
// there before the scenario (a device, a planted link, someone's notes), and a name cut by a NUL or
// a write that fails fails the scenario instead of passing it.
TEST(RunnerFile, DumpsWriteOnlyFilesTheyMake) {
  namespace fs = std::filesystem;
  const auto dir = testsupport::freshTempDir();
  // The two folders sit side by side, so a dump into "out" is allowed while one that reaches
  // "save" by any spelling is not.
  const fs::path save = dir / "save", out = dir / "out";
  fs::create_directories(out);
  // The temporary stream closes at the end of this statement, so the text is on disk before any
  // dump is tried.
  std::ofstream(out / "notes.txt") << "mine";
  fs::create_symlink(out / "notes.txt", out / "link.json");
  {
    // The block ends the runtime before the save file is opened again below.
    TestRuntime t({.withGame = false, .saveDir = save});
    for (int i = 0; i < 200; ++i) t->store().setInt("key" + std::to_string(i), i);
    ScenarioRunner runner(t.rt(), 1.0 / 60.0);
    struct Case {
      // A std::string, because one row has a NUL in the middle of its name and a plain C string
      // would end there.
      std::string file;
      const char* failure;  // "" when the dump is written
    };
    // The rows share one runner, and the last two depend on it: dump.json may be written again
    // because this runner made it the first time. The path through ".." must be recognised as the
    // save folder, /dev/full and link.json are refused because they already exist, and "missing"
    // is a folder that was never made, so that write fails.
    const Case cases[] = {
        {(save / "prefs.sqlite").string(), "would be in the save folder"},
        {(save / "dump.json").string(), "would be in the save folder"},
        {(save / ".." / "save" / "prefs.sqlite-wal").string(), "would be in the save folder"},
        {"/dev/full", "is already there and this scenario did not write it"},
        {(out / "notes.txt").string(), "is already there and this scenario did not write it"},
        {(out / "link.json").string(), "is already there and this scenario did not write it"},
        {(out / "cut.json").string() + std::string(1, '\0') + "rest", "without NUL bytes"},
        {(out / "missing" / "dump.json").string(), "cannot write the dump file"},
        {(out / "dump.json").string(), ""},
        {(out / "dump.json").string(), ""},  // its own file, written again
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      // Goes through run() with a scenario of a single step, so the failure seen is that of the
      // whole scenario.
      const std::string failure = runner.run(json::array({json{{"dump", c.file}}}));
      if (*c.failure) EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
      else EXPECT_EQ(failure, "");
    }
  }
  std::ifstream notes(out / "notes.txt");
  // The file was a target both directly and through link.json, and its text must have survived
  // both.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "mine");
  // If the name had been cut at the NUL, this is the file that would have appeared.
  EXPECT_FALSE(fs::exists(out / "cut.json"));
  std::ifstream dumped(out / "dump.json");
  // All 200 keys are there and the file parses, so the second write replaced the first completely.
  EXPECT_EQ(json::parse(dumped)["store"].size(), 200u);
  std::vector<std::string> problems;
  // Opening the store again reports damage through the callback, which shows whether a dump
  // touched the database.
  SettingsStore reopened(save / "prefs.sqlite", [&](const std::string& p) { problems.push_back(p); });
  EXPECT_TRUE(problems.empty()) << problems.front();
  // The default of -1 can't be mistaken for the stored 199, so a lost key would show.
  EXPECT_EQ(reopened.getInt("key199", -1), 199);
}
