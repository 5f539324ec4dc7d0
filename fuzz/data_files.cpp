// The data folder's files: any contents give errors naming the file, never a crash, through the
// data check and the first scene's load. The first byte picks the file; the rest is its contents.
#include <filesystem>
#include <fstream>

#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::filesystem::path& dir = fuzzsupport::scratchDir("data");
  static const char* files[] = {"build.json",       "assets.json",  "settings.json",     "scenes/A.json",
                                "templates/T.json", "parts/P.json", "assets/more.json"};
  std::filesystem::remove_all(dir);
  for (const char* sub : {"scenes", "templates", "parts", "assets"}) std::filesystem::create_directories(dir / sub);
  std::ofstream(dir / "build.json") << R"({"scenes": ["A"]})";
  std::ofstream(dir / "scenes/A.json") << R"({"objects": [{"name": "Inc", "include": "P"}]})";
  std::ofstream(dir / "parts/P.json") << R"({"objects": []})";
  std::ofstream(dir / "templates/T.json") << R"({"name": "T"})";
  std::ofstream(dir / files[data[0] % std::size(files)], std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  eng::Runtime& rt = fuzzsupport::clearedRuntime();
  rt.scenes().setDataDir(dir);
  rt.scenes().check();
  if (rt.scenes().inBuildList("A")) rt.scenes().loadNow("A");
  rt.log().clear();
  return 0;
}
