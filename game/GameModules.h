#pragma once
#include <filesystem>
#include <memory>

namespace eng {
class Runtime;
}
namespace game {
// Registers every game component class.
void installGame(eng::Runtime& runtime);
// The engine and the game on `dataDir`, as a fresh install starts: nothing saved (the store lives in
// memory) and a quiet log. What tools load scenes in.
std::unique_ptr<eng::Runtime> freshRuntime(const std::filesystem::path& dataDir);
}  // namespace game
