// Hostile or broken data files: each gives clear errors naming its file, never a crash, and the game
// stays where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TestRuntime.h"

using nlohmann::json;
using testsupport::TestRuntime;

namespace {

// Gives the number rows an int and a float field to overflow.
class Holder : public eng::Component {
 public:
  int number = 0;
  float speed = 0;
  static void reflect(eng::ClassBuilder<Holder>& b) { b.field("number", &Holder::number).field("speed", &Holder::speed); }
};

// Makes the parent folders first, so a case can name a file in a folder that doesn't exist yet.
// Binary mode writes the text byte for byte.
void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Wraps a 0 in the given pair depth times: "[" and "]" with depth 2 give [[0]].
std::string nested(const std::string& open, const std::string& close, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += "0";
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Puts one component, given as JSON text, on an object called Lamp, so a row needs to spell out
// only the faulty part.
std::string scene(const std::string& component) {
  return R"({"objects": [{"name": "Lamp", "components": [)" + component + "]}]}";
}

// One broken file, written over an otherwise good data folder, and the error it must cause.
struct Case {
  std::string name;
  std::string file;  // relative to the data folder; "" makes `file` a folder instead
  std::string text;
  std::string expected;  // a fragment of one error line, which also names the file
};

}  // namespace

// Each row spoils one file, and the test gathers the errors of the start, of the check and of
// loading the scene. The number rows sit just past a limit: 1e400 is beyond a double, 1e39 beyond
// a float, 4294967296 would become 0 in 32 bits, and 18446744073709551615 would become -1.
TEST(HostileData, EveryBadFileIsOneClearErrorNamingItAndNothingCrashes) {
  // Far deeper than a recursive reader's stack could be relied on to hold, so the nesting must be
  // refused before anything walks down it.
  const std::string deepScene = R"({"objects": [)" + nested(R"({"name": "N", "children": [)", "]}", 100000) + "]}";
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
      {"unknown image shape", "scenes/A.json", scene(R"({"type": "Image", "shape": "star"})"),
       "Image's \"shape\" is \"star\" (\"box\" or \"coin\")"},
      {"marker without a target", "scenes/A.json", scene(R"({"type": "MarkerHud", "markers": [{}]})"),
       "a marker needs a \"target\" object"},
      {"film time past a day", "scenes/A.json", scene(R"({"type": "TimelineDirector", "time": 1e308})"),
       "\"time\" must be from 0 to 86400 seconds"},
      {"film without an end in sight", "scenes/A.json", scene(R"({"type": "TimelineDirector", "duration": 1e308})"),
       "\"duration\" must be from 0 to 86400 seconds"},
      {"long value quoted", "scenes/A.json", scene(R"({"type": "Holder", "number": ")" + std::string(100000, 'z') + "\"}"),
       "expected an integer, got \"zzzz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first 12 characters of the name are used, which also cuts "name outside scenes/"
    // just before its slash.
    const auto dir = testsupport::freshTempDir(c.name.substr(0, 12));
    // A good build list and scene come first and the case then overwrites one of them or adds a
    // file, so the fault being tested is the only one in the folder.
    writeFile(dir / "build.json", R"({"scenes": ["A"]})");
    writeFile(dir / "scenes/A.json", R"({"objects": [{"name": "Start"}]})");
    // A slash at the end of the name asks for a folder where a file belongs. Taking the last
    // character needs a name that isn't empty, which holds for all the rows.
    if (c.file.back() == '/') {
      std::filesystem::create_directories(dir / c.file);
    } else {
      writeFile(dir / c.file, c.text);
    }
    // Built only now, because the data folder is read at the start and the errors from that are
    // collected right below.
    TestRuntime t({.withGame = false, .dataDir = dir});
    // Has to come before the check and the load, or scenes that use Holder would fail over an
    // unknown type and not over the value being tested.
    t->registry().add<Holder>("Holder");
    std::vector<std::string> lines;
    for (const auto& l : t->log().lines()) lines.push_back(l.text);
    for (const auto& e : t->scenes().check()) lines.push_back(e);
    // When build.json itself is broken, A may not be listed, and then there is no scene to load.
    if (t->scenes().inBuildList("A")) {
      t->scenes().loadNow("A");
      // Takes the whole log again, so lines from the start appear twice. That does no harm, as the
      // lines are only searched and measured.
      for (const auto& l : t->log().lines()) lines.push_back(l.text);
    }
    bool found = false;
    for (const auto& l : lines) {
      found = found || l.find(c.expected) != std::string::npos;
      EXPECT_LT(l.size(), 1000u) << "an error line quotes at most a short part of a value";
      // A line break carried over from the data would split one error into two.
      EXPECT_EQ(l.find('\n'), std::string::npos);
    }
    EXPECT_TRUE(found) << "wanted: " << c.expected << "\ngot:\n" << (lines.empty() ? std::string("(nothing)") : lines.front().substr(0, 300));
    // The list may be empty or hold A, but a refused name such as "../templates/FreeCar" must not
    // be in it.
    for (const auto& name : t->scenes().buildList()) EXPECT_EQ(name, "A") << "only plain names reach the build list";
  }
}

// Fragments that take in fragments without end, files linked out of the data folder or to what cannot
// be read, and folder names the system refuses: each is one clear error naming the file, in play and
// in the check, and nothing is thrown, overflowed or built without bound.
TEST(HostileData, FragmentsLinksAndTheFileSystemAreOneClearErrorNamingTheFile) {
  namespace fs = std::filesystem;
  // Like Case above, but with a function in place of a file's text, as links and long chains can't
  // be given as one string.
  struct FsCase {
    std::string name;
    // Writes the hostile part into the data folder and returns the folder to load (the same one,
    // unless the folder's own name is the fault).
    std::function<fs::path(const fs::path& data, const fs::path& outside)> make;
    std::string expected;
  };
  // Writes a fragment under "parts", where an "include" looks for it by name.
  auto fragment = [](const fs::path& data, const std::string& name, const std::string& objects) {
    writeFile(data / "parts" / (name + ".json"), R"({"objects": [)" + objects + "]}");
  };
  // A scene with a single object, Start, that takes in the named fragment.
  auto includes = [](const std::string& name) {
    return R"({"objects": [{"name": "Start", "include": ")" + name + R"("}]})";
  };
  // Two rows test growth and the rest test the file system. In the last row the folder name has
  // 300 characters, more than the 255 that Linux file systems commonly allow, so even looking for
  // build.json in it fails.
  const std::vector<FsCase> cases = {
      {"a chain of 10,000 fragments",
       [&](const fs::path& data, const fs::path&) {
         // F0 is one fragment deep, F31 is 32 deep and still allowed, and F32 would be the 33rd.
         // The error therefore names F31.json, the file that asks for it, and the rest of the
         // chain is never reached.
         writeFile(data / "scenes/A.json", includes("F0"));
         for (int i = 0; i < 10000; ++i)
           fragment(data, "F" + std::to_string(i), R"({"name": "N", "include": "F)" + std::to_string(i + 1) + "\"}");
         return data;
       },
       "F31.json: object \"Start/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N\": fragment \"F32\" is "
       "included 33 fragments deep; at most 32 are"},
      {"fragments that each take in the next twice",
       [&](const fs::path& data, const fs::path&) {
         writeFile(data / "scenes/A.json", includes("D0"));
         // Every level doubles the one before, so D23 would be taken in 2^23 times, over eight
         // million leaves. It is only 24 fragments deep, which the depth limit allows, so the
         // object limit has to stop it.
         for (int i = 0; i < 23; ++i) {
           const std::string next = "D" + std::to_string(i + 1);
           fragment(data, "D" + std::to_string(i),
                    R"({"name": "a", "include": ")" + next + R"("}, {"name": "b", "include": ")" + next + "\"}");
         }
         fragment(data, "D23", R"({"name": "leaf"})");
         return data;
       },
       "makes more than 5000 objects; the rest are not made"},
      {"a scene linked out of the data folder",
       [](const fs::path& data, const fs::path& outside) {
         writeFile(outside / "A.json", R"({"objects": [{"name": "Start"}]})");
         // The good scene written beforehand must go first, since a link can't be created over an
         // existing file.
         fs::remove(data / "scenes/A.json");
         fs::create_symlink(outside / "A.json", data / "scenes/A.json");
         return data;
       },
       "scenes/A.json: leads outside the data folder"},
      {"a fragment linked out of the data folder",
       [&](const fs::path& data, const fs::path& outside) {
         writeFile(data / "scenes/A.json", includes("P"));
         // The object is called Secret so that the end of the loop can check that nothing from
         // outside was brought in.
         writeFile(outside / "P.json", R"({"objects": [{"name": "Secret"}]})");
         fs::create_directories(data / "parts");
         fs::create_symlink(outside / "P.json", data / "parts/P.json");
         return data;
       },
       "parts/P.json: leads outside the data folder"},
      {"a template linked out of the data folder",
       [](const fs::path& data, const fs::path& outside) {
         writeFile(outside / "T.json", R"({"name": "T"})");
         fs::create_directories(data / "templates");
         fs::create_symlink(outside / "T.json", data / "templates/T.json");
         return data;
       },
       "templates/T.json: leads outside the data folder"},
      {"assets.json linked to itself",
       [](const fs::path& data, const fs::path&) {
         // Following this link leads back to itself, so the system gives up, and its own reason
         // has to appear in the message.
         fs::create_symlink(data / "assets.json", data / "assets.json");
         return data;
       },
       "assets.json: cannot be read (Too many levels of symbolic links)"},
      {"settings linked to a kernel file",
       [](const fs::path& data, const fs::path&) {
         // The kernel produces this file on request, so it can't be read like a file on disk. The
         // row asks only for the first part of the message, without the system's reason.
         fs::create_symlink("/proc/self/pagemap", data / "settings.json");
         return data;
       },
       "settings.json: cannot be read"},
      {"a data folder name past the system's limit",
       [](const fs::path& data, const fs::path&) { return data / std::string(300, 'x'); },
       "xxxxxxxxxx/build.json: cannot be read (File name too long)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = testsupport::freshTempDir("links");
    // Comparing paths as plain text would take data2 for a part of data, because one name begins
    // with the other. The check has to compare whole folder names.
    const auto data = dir / "data", outside = dir / "data2";  // a neighbour whose name starts the same
    writeFile(data / "build.json", R"({"scenes": ["A"]})");
    writeFile(data / "scenes/A.json", R"({"objects": [{"name": "Start"}]})");
    // Runs after the good files are written, so a case can replace or remove them.
    const fs::path loaded = c.make(data, outside);
    TestRuntime t({.withGame = false, .dataDir = loaded});
    // Set before the check and the load, as both must keep to it. The low limit also keeps the
    // doubling fragments quick to test.
    t->scenes().setObjectLimit(5000);
    // What `citygame check` prints: the start's errors, then the check's.
    std::vector<std::string> checked, played;
    for (const auto& l : t->log().lines()) checked.push_back(l.text);
    // Collected before anything is loaded, so the check has to find the fault without help from
    // play.
    for (const auto& e : t->scenes().check()) checked.push_back(e);
    if (t->scenes().inBuildList("A")) t->scenes().loadNow("A");
    // Templates are not part of loading a scene, so T is made explicitly. In the other rows there
    // is no such template and this is passed over.
    if (t->scenes().hasTemplate("T")) t->scenes().instantiateTemplate("T");
    // The log still holds the lines from the start, so a fault in a file read only then, such as
    // settings.json, counts as named in play too.
    for (const auto& l : t->log().lines()) played.push_back(l.text);
    // Each list must name the fault on its own, so an error that shows up only in the check, or
    // only in play, fails the row.
    for (const auto* lines : {&checked, &played}) {
      bool found = false;
      for (const auto& l : *lines) {
        found = found || l.find(c.expected) != std::string::npos;
        // The limit is wider than in the test above, as these messages can carry a full object
        // path and a long folder name.
        EXPECT_LT(l.size(), 2000u);
      }
      EXPECT_TRUE(found) << (lines == &checked ? "the check" : "play") << " names it; wanted: " << c.expected << "\ngot: "
                         << (lines->empty() ? std::string("(nothing)") : lines->front().substr(0, 300));
    }
    // An error message is not enough: the object from the outside file must not be in the scene
    // either.
    EXPECT_EQ(t->findPath("Secret"), nullptr);
  }
}
