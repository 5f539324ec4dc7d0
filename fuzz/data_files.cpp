// build.json, assets.json and settings.json: any contents give errors naming the file, never a crash.
// The first byte picks the file; the rest is its contents.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("citygame-fuzz-data-" + std::to_string(getpid()));
  static const char* files[] = {"build.json", "assets.json", "settings.json", "scenes/A.json"};
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["A"]})";
  std::ofstream(dir / "scenes/A.json") << R"({"objects": []})";
  std::ofstream(dir / files[data[0] % 4], std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  eng::Runtime& rt = fuzzsupport::runtime();
  rt.scenes().setDataDir(dir);
  rt.scenes().check();
  rt.log().clear();
  return 0;
}
