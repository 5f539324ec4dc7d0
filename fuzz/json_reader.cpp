// The one reader of outside JSON: any bytes give a value or one message, never a crash.
#include "engine/core/JsonFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json value;
  const std::string why = eng::parseJson(fuzzsupport::text(data, size), value);
  if (why.empty()) (void)eng::quoteJson(value);
  (void)eng::printableText(fuzzsupport::text(data, size));
  return 0;
}
