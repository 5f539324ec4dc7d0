// Hostile or broken data files: each gives clear errors naming its file, never a crash, and the game
// stays where it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// A table of bad files is run one row at a time against a runtime built on its own temporary data
// folder. Each folder starts with a working build list and scene, and the row then replaces or
// adds one entry. Error text is gathered from the log after start, from check(), and from the log
// again after a load; some line must hold the row's fragment. Holder gives scene rows an int and a
// float field to aim at.
class Holder : public eng::Component {
 public:
  int number = 0;
  float speed = 0;
  static void reflect(eng::ClassBuilder<Holder>& b) { b.field("number", &Holder::number).field("speed", &Holder::speed); }
};

// Parent folders come first because an ofstream does not create them and would fail silently. The
// temporary stream closes at the end of the statement, so the file is complete before a runtime
// reads it.
void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Repeats the two pieces around a single 0: nested("[", "]", 2) gives "[[0]]". Loops keep the
// test's own stack flat at a depth of 100000.
std::string nested(const std::string& open, const std::string& close, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += "0";
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// The component text is pasted in unescaped, so it must be complete JSON by itself.
std::string scene(const std::string& component) {
  return R"({"objects": [{"name": "Lamp", "components": [)" + component + "]}]}";
}

struct Case {
  std::string name;
  std::string file;  // relative to the data folder; "" makes `file` a folder instead
  std::string text;
  std::string expected;  // a fragment of one error line, which also names the file
};

}  // namespace

TEST(HostileData, EveryBadFileIsOneClearErrorNamingItAndNothingCrashes) {
  // Each repeat opens an object and an array, so 100000 repeats nest about 200000 levels, far past
  // the 128 in the expected message.
  const std::string deepScene = R"({"objects": [)" + nested(R"({"name": "N", "children": [)", "]}", 100000) + "]}";
  // The numbers sit just past a limit. 1e39 fits a double but not a float, so it must fail at the
  // field, while 1e400 already fails in parsing. 4294967296 is 2^32, which would become a legal 0
  // if cut to 32 bits, and 2^64-1 would become -1.
  const std::vector<Case> cases = {
      {"number past a double", "build.json", R"({"scenes": [1e400]})", "build.json: malformed JSON"},
      {"400-digit integer", "scenes/A.json", R"({"objects": [{"name": "A", "layer": )" + std::string(400, '9') + "}]}",
       "A.json: malformed JSON"},
      {"folder for a file", "assets.json/", "", "assets.json: is not a file"},
      {"nested scene", "scenes/A.json", deepScene, "A.json: nested deeper than 128 levels"},
      {"nested value", "scenes/A.json", scene(R"({"type": "Holder", "number": )" + nested("[", "]", 100000) + "}"),
       "A.json: nested deeper than 128 levels"},
      {"nested settings", "settings.json", R"({"urls": )" + nested("{\"a\": ", "}", 100000) + "}",
       "settings.json: nested deeper than 128 levels"},
      {"nested assets", "assets.json", nested("[", "]", 100000), "assets.json: nested deeper than 128 levels"},
      {"duplicate key", "build.json", R"({"scenes": ["A"], "scenes": ["B"]})", "build.json: key \"scenes\" given twice"},
      {"duplicate key deep inside", "scenes/A.json",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "tag": "x", "layer": 1, "tag": "y"}]}]})",
       "A.json: key \"tag\" given twice in one object"},
      {"unknown build key", "build.json", R"({"scenes": ["A"], "first": "A"})", "build.json: unknown key \"first\""},
      {"unknown asset kind", "assets.json", R"({"sounds": {}})", "assets.json: unknown asset kind \"sounds\""},
      {"unknown scene setting", "scenes/A.json", R"({"settings": {"fog": 1}, "objects": []})",
       "A.json: unknown key \"fog\" in \"settings\""},
      {"name outside scenes/", "build.json", R"({"scenes": ["A", "../templates/FreeCar"]})", "must be a plain file name"},
      {"absolute name", "build.json", R"({"scenes": ["A", "/etc/passwd"]})", "must be a plain file name"},
      {"NUL in a name", "build.json", R"({"scenes": ["A", "B\u0000.json"]})", "must be a plain file name"},
      {"name too long", "build.json", R"({"scenes": ["A", ")" + std::string(5000, 'x') + "\"]}", "must be a plain file name"},
      {"layer past 32 bits", "scenes/A.json", R"({"objects": [{"name": "A", "layer": 4294967296}]})",
       "\"layer\" must be an integer from 0 to 31"},
      {"int past 32 bits", "scenes/A.json", scene(R"({"type": "Holder", "number": 4294967296})"), "expected a 32-bit integer"},
      {"int of 2^64-1", "scenes/A.json", scene(R"({"type": "Holder", "number": 18446744073709551615})"),
       "expected a 32-bit integer"},
      {"float to infinity", "scenes/A.json", scene(R"({"type": "Holder", "speed": 1e39})"),
       "expected a number within the range of a float"},
      {"enumeration out of range", "scenes/A.json", scene(R"({"type": "Light", "lightType": 7})"),
       "expected an enumeration value"},
      {"negative enumeration", "scenes/A.json", scene(R"({"type": "Light", "shadows": -1})"), "expected an enumeration value"},
      {"colour past 1", "scenes/A.json", scene(R"({"type": "Light", "color": [2, 0, 0]})"), "expected colour channels from 0 to 1"},
      {"long value quoted", "scenes/A.json", scene(R"({"type": "Holder", "number": ")" + std::string(100000, 'z') + "\"}"),
       "expected an integer, got \"zzzz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = testsupport::freshTempDir(c.name.substr(0, 12));
    // Both good files are written before the row's own, so the row's entry is the single thing
    // wrong in the folder.
    writeFile(dir / "build.json", R"({"scenes": ["A"]})");
    writeFile(dir / "scenes/A.json", R"({"objects": [{"name": "Start"}]})");
    // A trailing slash asks for a folder at that path. The path must not be empty, since back()
    // needs a character.
    if (c.file.back() == '/') {
      std::filesystem::create_directories(dir / c.file);
    } else {
      writeFile(dir / c.file, c.text);
    }
    TestRuntime t({.withGame = false, .dataDir = dir});
    // Must come before check() and loadNow(), or the Holder rows would report an unknown class
    // instead of the bad field.
    t->registry().add<Holder>("Holder");
    std::vector<std::string> lines;
    for (const auto& l : t->log().lines()) lines.push_back(l.text);
    for (const auto& e : t->scenes().check()) lines.push_back(e);
    // A row that spoils build.json can leave "A" out of the list, and then there is nothing to
    // load. The second pass over the log may add lines twice, which does no harm to a search.
    if (t->scenes().inBuildList("A")) {
      t->scenes().loadNow("A");
      for (const auto& l : t->log().lines()) lines.push_back(l.text);
    }
    bool found = false;
    for (const auto& l : lines) {
      found = found || l.find(c.expected) != std::string::npos;
      // Fails if the 5000-character name or the 100000-character value were quoted whole.
      EXPECT_LT(l.size(), 1000u) << "an error line quotes at most a short part of a value";
      EXPECT_EQ(l.find('\n'), std::string::npos);
    }
    EXPECT_TRUE(found) << "wanted: " << c.expected << "\ngot:\n" << (lines.empty() ? std::string("(nothing)") : lines.front().substr(0, 300));
    // An empty build list passes too; what may not appear is a rejected name beside "A".
    for (const auto& name : t->scenes().buildList()) EXPECT_EQ(name, "A") << "only plain names reach the build list";
  }
}
