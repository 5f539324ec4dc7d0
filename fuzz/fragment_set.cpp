// Fragment sets: a scene, the fragments it includes (and they include) and templates, all from one
// input, through the data check, the designer's check, the scene's load with a frame, and a copy of
// each template. Any set gives errors naming its files, never a crash, a hang or unbounded growth.
//
// The input is a list of files, each "@@@ <path>\n" then its contents, where <path> is
// scenes/A.json, parts/<name>.json or templates/<name>.json (names of letters, digits, ' ', '_', '-'
// and '/'); anything else before the first file, or a path not of that form, is left out.
#include <LinearMath/btAlignedAllocator.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"
#include "game/flow/LevelCheck.h"

namespace {

bool plainPath(std::string_view path) {
  const bool scene = path == "scenes/A.json";
  const bool part = path.starts_with("parts/"), tmpl = path.starts_with("templates/");
  if (!scene && !part && !tmpl) return false;
  if (!path.ends_with(".json") || path.size() > 120) return false;
  const std::string_view name = path.substr(part ? 6 : 10, path.size() - (part ? 6 : 10) - 5);
  if (scene) return true;
  if (name.empty() || name.front() == '/' || name.back() == '/' || name.find("//") != std::string_view::npos) return false;
  if (tmpl && name.find('/') != std::string_view::npos) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_' || c == '-' || c == '/')) return false;
  return true;
}

// The designer's check starts every scene in a runtime of its own, and each runtime's physics makes
// collision pools of megabytes: under the address sanitizer each is a fresh mapping faulted in page
// by page, most of an input's time. Blocks that large are kept when freed and handed out again at
// the same size; every smaller one stays the sanitizer's.
constexpr std::size_t kKeptBlock = 256 * 1024;
constexpr std::size_t kBlockHeader = 16;  // the block's size, keeping Bullet's alignment

std::multimap<std::size_t, void*>& keptBlocks() {
  static auto* kept = new std::multimap<std::size_t, void*>;
  return *kept;
}

void* bulletAlloc(std::size_t size) {
  if (size >= kKeptBlock)
    if (auto it = keptBlocks().find(size); it != keptBlocks().end()) {
      void* block = it->second;
      keptBlocks().erase(it);
      return block;
    }
  auto* head = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (!head) return nullptr;
  *reinterpret_cast<std::size_t*>(head) = size;
  return head + kBlockHeader;
}

void bulletFree(void* block) {
  if (!block) return;
  unsigned char* head = static_cast<unsigned char*>(block) - kBlockHeader;
  const std::size_t size = *reinterpret_cast<std::size_t*>(head);
  if (size >= kKeptBlock) keptBlocks().emplace(size, block);
  else std::free(head);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path& dir = fuzzsupport::scratchDir("fragments");
  std::filesystem::remove_all(dir);
  for (const char* sub : {"scenes", "templates", "parts"}) std::filesystem::create_directories(dir / sub);
  std::ofstream(dir / "build.json") << R"({"scenes": ["A"]})";
  std::ofstream(dir / "scenes/A.json") << R"({"objects": []})";

  const std::string_view in = fuzzsupport::text(data, size);
  constexpr std::string_view kMark = "@@@ ";
  std::size_t at = in.starts_with(kMark) ? 0 : in.find(std::string("\n") + std::string(kMark));
  int files = 0;
  while (at != std::string_view::npos && files < 32) {
    if (in[at] == '\n') ++at;
    const std::size_t lineEnd = in.find('\n', at);
    if (lineEnd == std::string_view::npos) break;
    const std::string_view path = in.substr(at + kMark.size(), lineEnd - at - kMark.size());
    const std::size_t next = in.find(std::string("\n") + std::string(kMark), lineEnd);
    const std::string_view body = in.substr(lineEnd + 1, (next == std::string_view::npos ? in.size() : next) - lineEnd - 1);
    if (plainPath(path)) {
      const auto file = dir / std::string(path);
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary | std::ios::trunc).write(body.data(), std::streamsize(body.size()));
      ++files;
    }
    at = next;
  }

  eng::Runtime& rt = fuzzsupport::clearedRuntime();
  rt.scenes().setDataDir(dir);
  // The bound on objects and the time the check plays a scene on are the game's; small ones keep each
  // input quick, and are met the same way.
  rt.scenes().setObjectLimit(20000);
  game::levelCheck(rt, {.delayedSeconds = 2});
  if (rt.scenes().loadNow("A")) rt.frame(1.0 / 60.0);
  for (const auto& name : rt.scenes().templateNames()) rt.scenes().instantiateTemplate(name);
  rt.frame(1.0 / 60.0);
  rt.log().clear();
  return 0;
}
