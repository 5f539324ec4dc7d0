// Scenes and templates from data: any text loads whole or gives errors, never a crash, and a scene
// that loads plays a frame.
#include "engine/core/JsonFile.h"
#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json scene;
  if (!eng::parseJson(fuzzsupport::text(data, size), scene).empty()) return 0;
  eng::Runtime& rt = fuzzsupport::clearedRuntime();
  std::vector<std::string> errors;
  // Loading replaces the scene the input before loaded.
  rt.scenes().loadFromJson("Fuzz", scene, false, &errors);
  rt.frame(1.0 / 60.0);
  // The same text as a template's root object.
  if (scene.is_object() && scene.contains("objects") && scene["objects"].is_array() && !scene["objects"].empty())
    rt.scenes().loadFromJson("FuzzObject", {{"objects", {scene["objects"][0]}}}, true, &errors);
  return 0;
}
