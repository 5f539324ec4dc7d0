// The save opener: any bytes in prefs.sqlite are used, moved aside or left alone, never a crash.
#include <filesystem>
#include <fstream>

#include "engine/store/SettingsStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path& dir = fuzzsupport::scratchDir("save");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto file = dir / "prefs.sqlite";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  eng::SettingsStore store(file, [](const std::string&) {});
  for (const auto& e : store.entries()) (void)e.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  store.setInt("player_money", 1000);
  return 0;
}
