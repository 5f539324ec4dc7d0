#pragma once
namespace eng {
class Runtime;
void installKits(Runtime& runtime);
}  // namespace eng
