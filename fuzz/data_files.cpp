// The data folder's files: any contents give errors naming the file, never a crash, through the
// data check and the first scene's load. The first byte picks the file; the rest is its contents.
#include <filesystem>
#include <fstream>

#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct DataFile {
  const char* path;
  const char* contents;  // nullptr: the folder has no such file
};
// The folder every input starts from: one scene that includes one fragment, and a template.
constexpr DataFile kFiles[] = {{"build.json", R"({"scenes": ["A"]})"},
                               {"assets.json", nullptr},
                               {"settings.json", nullptr},
                               {"scenes/A.json", R"({"objects": [{"name": "Inc", "include": "P"}]})"},
                               {"templates/T.json", R"({"name": "T"})"},
                               {"parts/P.json", R"({"objects": []})"},
                               {"assets/more.json", nullptr}};

void write(const std::filesystem::path& file, std::string_view contents) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(contents.data(), std::streamsize(contents.size()));
}

void restore(const std::filesystem::path& dir, const DataFile& f) {
  std::error_code ec;
  if (f.contents) write(dir / f.path, f.contents);
  else std::filesystem::remove(dir / f.path, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Made once; each input then changes one file, put back before the next, so no input sees another's.
  static const std::filesystem::path& dir = []() -> const std::filesystem::path& {
    const auto& d = fuzzsupport::scratchDir("data");
    std::filesystem::remove_all(d);
    for (const char* sub : {"scenes", "templates", "parts", "assets"}) std::filesystem::create_directories(d / sub);
    for (const DataFile& f : kFiles) restore(d, f);
    return d;
  }();
  const DataFile& file = kFiles[data[0] % std::size(kFiles)];
  write(dir / file.path, fuzzsupport::text(data + 1, size - 1));
  eng::Runtime& rt = fuzzsupport::clearedRuntime();
  rt.scenes().setDataDir(dir);
  rt.scenes().check();
  if (rt.scenes().inBuildList("A")) rt.scenes().loadNow("A");
  rt.log().clear();
  restore(dir, file);
  return 0;
}
