#pragma once
namespace eng {
class Runtime;
void installInput(Runtime& runtime);
}  // namespace eng
