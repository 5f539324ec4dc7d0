#pragma once
namespace eng {
class Runtime;
void installUi(Runtime& runtime);
}  // namespace eng
